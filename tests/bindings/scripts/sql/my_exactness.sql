-- Values MariaDB keeps that a field holds other than the server: a
-- TINYINT(1) holding 2 and -128, BIT(64) past 2^63, moments and times with
-- microseconds, FLOATs (singles).  Twice: with a key and without one.
create table x (id int primary key, f tinyint(1), b bit(64), dt6 datetime(6), t6 time(6), fl float, note text);
insert into x values (1, 2, b'1111111111111111111111111111111111111111111111111111111111111111',
  '2024-01-02 03:04:05.678901', '12:34:56.123456', 0.1234567, '');
insert into x values (2, -128, 5, '2024-12-31 23:59:59.999999', '23:59:59.9999', 1.1, '');
insert into x values (3, 1, 0, '2024-01-01 00:00:00', '10:00:00', 2.5, '');
create table y as select * from x;
