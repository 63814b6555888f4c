// flags:
a (* never
closed { } b
