// flags:
s := 'abc
t := ')
u := 'it''s
v := 'ok'; w := '