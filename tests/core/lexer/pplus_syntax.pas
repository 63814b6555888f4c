// flags: --pplus
program Demo;
a = b; c == d; e := f; g === h
; , . : ( ) [ ] = == <> > >= < <= + - / * @ ^ ..
++ -- += -= << >> ::=
if a == 1 elseif b = 2 end
