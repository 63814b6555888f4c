-- Numbers of no exact value (NaN in every numeric column, the infinities
-- in the unconstrained one) beside exact values at the edges.
create table nn (id integer primary key, a numeric(12,2), b numeric(30,10), c numeric, note text);
insert into nn values (1, 'NaN', 'NaN', 'NaN', 'a'), (2, 10.25, 12345678901234567890.0123456789, 'Infinity', 'b'),
  (3, -1.5, -0.0000000001, '-Infinity', 'c'), (4, null, null, 1.5, 'd');
