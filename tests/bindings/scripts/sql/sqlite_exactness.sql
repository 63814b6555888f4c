-- Values sqlite3 keeps that a field holds other than the file: dates with
-- more than milliseconds, of another form, as Julian days or of no
-- calendar, 24:00:00; integers past 2^53 beside reals in a NUMERIC column;
-- a BOOL column holding 2 and -128; reals past a Currency's decimals in a
-- NUMERIC(10,2); a text in a BLOB column, a blob in a TEXT column.  Twice:
-- with a key and without one.
create table x (id integer primary key, d datetime, t time, n numeric, b bool, c numeric(10,2), bl blob, tx text,
  note text);
insert into x values (1, '2024-01-02 03:04:05.678901', '12:34:56.1234', 9007199254740993, 2, 0.12345, 'a text', x'414243', '');
insert into x values (2, 2460000.5, '24:00:00', 1.5, -128, 1.5, x'00ff', 'text', '');
insert into x values (3, '2024-01-02 03:04:05', '10:00', 9007199254740995, 1, 2, null, null, '');
insert into x values (4, '2024-01-02T03:04:05.123+02:00', null, 3, 0, 3.25, x'01', 'b', '');
insert into x values (5, 'not a date', '10:00:00.000', 4, 1, 1e300, 'c', x'00', '');
insert into x values (6, '2024-01-02 03:04:05.006', '23:59:59.999', 5, 0, 4.5, null, 'd', '');
create table y as select * from x;
