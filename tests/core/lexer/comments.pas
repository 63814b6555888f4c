// flags:
a { one
two
three } b (* four
five *) c // six
d{}e(**)f//
{ a
b } x
(* { *) g { (* } h
(*) still *) i
{ // } j
