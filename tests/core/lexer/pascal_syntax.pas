// flags:
program Demo;
BEGIN Begin begin End END
a := b; c = d; e == f; g : = h
; , . : ( ) [ ] = <> > >= < <= + - / * @ ^ ..
++ -- += -= << >> shl SHR div Mod
x++; y--; z += 1; w -= 2; p:=q
elseif ElseIf
