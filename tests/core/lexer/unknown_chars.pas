// flags:
! ? % & ~ | " \ ` } « » №  😀 ё
a	b		c
	x := 1;
a$b _x x_1 Ωmega mixedЖ
