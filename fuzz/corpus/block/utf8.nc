(ÉBAUCHE – outil Ø6 mm)
G1 X5 (pièce n°1 – côté gauche)
N10 ;commentaire à droite
T1 M6 (α β γ)
$L1=2 (résultat)
G1 X€5 Y½
