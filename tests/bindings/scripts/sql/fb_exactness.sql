-- Times of ten-thousandths of a second, which a time of the platform
-- (milliseconds) cannot hold: 23:59:59.9995 and later stays in its day.
-- Texts of character set NONE in code page 1251 (bytes that are no
-- UTF-8), in a column and in a text blob.  Twice: with a key and without
-- one.
create table x (id integer not null primary key, t time, ts timestamp, note varchar(20),
  sn varchar(10) character set none, mn blob sub_type text character set none);
insert into x values (1, '23:59:59.9995', '9999-12-31 23:59:59.9995', '', x'CFF0E8E2E5F2', x'CFF0E8E2E5F200');
insert into x values (2, '12:00:00.1234', '2024-01-02 03:04:05.6789', '', 'abc', 'abc');
insert into x values (3, '10:00:00.5000', '2024-01-01 00:00:00', '', null, null);
create table y (id integer, t time, ts timestamp, note varchar(20), sn varchar(10) character set none,
  mn blob sub_type text character set none);
insert into y select * from x;
commit;
