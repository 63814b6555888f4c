// flags:
a
  bc
