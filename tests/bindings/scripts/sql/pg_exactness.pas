program pg_exactness;
// Values psql wrote (pg_exactness.sql) that a field cannot hold as
// the file does read as exactly as a field can (or Null), and an edit of
// another column under every UpdateMode and WhereMode, with a key and
// without one, writes none of them back: psql then shows them as they
// were (pg_exactness.keep).
uses sqlconfig, sqlhelpers;
var C: TZConnection;
begin
  C := NewConnection;
  C.Connect;
  PrintRows(C, 'select id, nn, t6, ts6, tz, t24, r, big, d from x order by id');
  EditNotes(C, 'select id, nn, t6, ts6, tz, t24, r, big, d, note from x order by id');
  EditNotes(C, 'select id, nn, t6, ts6, tz, t24, r, big, d, note from y order by id');
  Print('notes: ' + ScalarOf(C, 'select string_agg(note, '' '') from (select note from x order by id) s') + '; '
    + ScalarOf(C, 'select string_agg(note, '' '') from (select note from y order by id) s'));
  C.Free;
end.
