"Line",1,2
"GEO","a",0
"Spline",-5,0,0,1
"Face",0,0,1
1,1
