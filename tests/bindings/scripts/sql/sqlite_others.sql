-- A file as other programs write it (browsers, phones, Python): a column
-- without a type holding values of every kind, an INTEGER column holding
-- a REAL and a text, a REAL column holding a text, dates as ISO texts, as
-- other texts and as Julian day numbers, moments before 1899-12-30, texts
-- longer than their VARCHAR and integers past the 32 bits of NUMERIC(9).
create table kv (k text primary key, v);
insert into kv values ('a', 1), ('b', 2.5), ('c', 'hello'), ('d', 7), ('e', 1e20), ('f', null);
create table nums (id integer primary key, n integer, r real, m numeric(12,2));
insert into nums values (1, 1, 1.5, 10.25), (2, 2.5, 3, 7), (3, 9223372036854775807, 'x', 'n/a'), (4, 'seven', -0.5, -3.5);
create table days (id integer primary key, d date, ts datetime);
insert into days values (1, '2024-01-02', '1850-06-15 18:30:00');
insert into days values (2, '02.01.2024', '1899-12-29 06:00:00');
insert into days values (3, '', '1600-02-29 00:00:00.001');
insert into days values (4, 2460311.5, julianday('1850-06-15 18:30:00'));
insert into days values (5, null, julianday('1899-12-29 06:00:00'));
insert into days values (6, '2024-13-01', '1899-12-30 18:00:00');
create table sized (id integer primary key, s varchar(2), i numeric(9,0));
insert into sized values (1, 'ab', 5), (2, 'abcdefghijklmnop', 123456789012), (3, 'Ёж', -2147483649), (4, null, 7);
