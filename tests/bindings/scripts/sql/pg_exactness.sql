-- Values PostgreSQL keeps that a field holds other than the server: NaN in
-- numeric(10,0); times and moments with microseconds; the time 24:00:00;
-- moments with a time zone (the two of the repeated autumn hour in
-- Europe/Berlin); reals; numbers of more than 64 digits or decimals; the
-- infinite dates.  Twice: with a key and without one.
alter database pg_exactness set timezone to 'Europe/Berlin';
create table x (id integer primary key, nn numeric(10,0), t6 time(6), ts6 timestamp(6), tz timestamptz,
  t24 time, r real, big numeric, d date, note text);
insert into x values (1, 'NaN', '12:34:56.123456', '2024-01-02 03:04:05.678901', '2024-10-27 02:30:00+02',
  '24:00:00', 1.1, 1e70, 'infinity', '');
insert into x values (2, 5, '23:59:59.999999', '2024-12-31 23:59:59.9999', '2024-10-27 02:30:00+01',
  '12:00:00', 0.1, (1::numeric / 3) ^ 4, '-infinity', '');
insert into x values (3, 7, '10:00:00.5', '2024-01-01 00:00:00', '2024-06-01 12:00:00+02', '00:00:00', 2.5, 1.5,
  '2024-01-01', '');
create table y as select * from x;
