-- Dates with a zero month or day, which the server's default SQL mode
-- stores, and its zero dates; one table with a key, one without.
create table pd (id int primary key, d date, ts datetime, note varchar(20));
insert into pd values (1, '2024-05-00', '2024-05-00 10:00:00', 'a'), (2, '2024-00-00', '2024-00-00 00:00:00', 'b'),
  (3, '0000-00-00', '0000-00-00 00:00:00', 'c'), (4, '2024-05-01', '2024-05-01 10:00:00', 'd');
create table loose (d date, note varchar(20));
insert into loose values ('2024-05-00', 'x'), ('0000-00-00', 'y'), ('2024-05-01', 'z');
