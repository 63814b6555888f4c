-- Times of ten-thousandths of a second, which a time of the platform
-- (milliseconds) cannot hold: 23:59:59.9995 and later stays in its day.
-- Twice: with a key and without one.
create table x (id integer not null primary key, t time, ts timestamp, note varchar(20));
insert into x values (1, '23:59:59.9995', '9999-12-31 23:59:59.9995', '');
insert into x values (2, '12:00:00.1234', '2024-01-02 03:04:05.6789', '');
insert into x values (3, '10:00:00.5000', '2024-01-01 00:00:00', '');
create table y (id integer, t time, ts timestamp, note varchar(20));
insert into y select * from x;
commit;
