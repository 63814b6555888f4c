-- Values other programs store: dates as Unix times and negative numbers
-- (Julian days of no date), dates as texts of another form, NUMERIC(12,2)
-- holding numbers past Currency, a table without a key, text columns
-- declared far longer than their values, and 40 INTEGER columns each of
-- which holds a REAL late in the rows.
create table stamps (id integer primary key, d date, ts datetime, n numeric(12,2), note text);
insert into stamps values (1, 1700000000, 1700000000, 1000000000000000, 'a');
insert into stamps values (2, -5, -0.5, 1e20, 'b');
insert into stamps values (3, '02.01.2024', '2024-01-02 10:00:00', 12.5, 'c');
insert into stamps values (4, 2460311.5, 2460311.75, -3.25, 'd');
insert into stamps values (5, '2024-01-02', 5373484.5, null, 'e');
create table loose (d date, note varchar(20));
insert into loose values ('02.01.2024', 'x'), (1700000000, 'y'), ('2024-01-02', 'z');
create table wide (id integer primary key, v varchar(65535), w varchar(300000000), u varchar(600000000), s varchar(40));
insert into wide values (1, 'row 1', 'w', 'u', 's'), (2, 'row 2', null, 'uu', 'ss');
create table late (id integer primary key, c1 integer, c2 integer, c3 integer, c4 integer, c5 integer, c6 integer, c7 integer, c8 integer, c9 integer, c10 integer, c11 integer, c12 integer, c13 integer, c14 integer, c15 integer, c16 integer, c17 integer, c18 integer, c19 integer, c20 integer, c21 integer, c22 integer, c23 integer, c24 integer, c25 integer, c26 integer, c27 integer, c28 integer, c29 integer, c30 integer, c31 integer, c32 integer, c33 integer, c34 integer, c35 integer, c36 integer, c37 integer, c38 integer, c39 integer, c40 integer);
with recursive r(i) as (select 1 union all select i + 1 from r where i < 600)
  insert into late select i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i from r;
update late set c1 = 1.5 where id = 110;
update late set c2 = 2.5 where id = 120;
update late set c3 = 3.5 where id = 130;
update late set c4 = 4.5 where id = 140;
update late set c5 = 5.5 where id = 150;
update late set c6 = 6.5 where id = 160;
update late set c7 = 7.5 where id = 170;
update late set c8 = 8.5 where id = 180;
update late set c9 = 9.5 where id = 190;
update late set c10 = 10.5 where id = 200;
update late set c11 = 11.5 where id = 210;
update late set c12 = 12.5 where id = 220;
update late set c13 = 13.5 where id = 230;
update late set c14 = 14.5 where id = 240;
update late set c15 = 15.5 where id = 250;
update late set c16 = 16.5 where id = 260;
update late set c17 = 17.5 where id = 270;
update late set c18 = 18.5 where id = 280;
update late set c19 = 19.5 where id = 290;
update late set c20 = 20.5 where id = 300;
update late set c21 = 21.5 where id = 310;
update late set c22 = 22.5 where id = 320;
update late set c23 = 23.5 where id = 330;
update late set c24 = 24.5 where id = 340;
update late set c25 = 25.5 where id = 350;
update late set c26 = 26.5 where id = 360;
update late set c27 = 27.5 where id = 370;
update late set c28 = 28.5 where id = 380;
update late set c29 = 29.5 where id = 390;
update late set c30 = 30.5 where id = 400;
update late set c31 = 31.5 where id = 410;
update late set c32 = 32.5 where id = 420;
update late set c33 = 33.5 where id = 430;
update late set c34 = 34.5 where id = 440;
update late set c35 = 35.5 where id = 450;
update late set c36 = 36.5 where id = 460;
update late set c37 = 37.5 where id = 470;
update late set c38 = 38.5 where id = 480;
update late set c39 = 39.5 where id = 490;
update late set c40 = 40.5 where id = 500;
