"GEO","far",4000000000
"Zoom"
