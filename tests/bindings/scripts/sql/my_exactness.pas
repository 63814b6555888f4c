program my_exactness;
// Values the mariadb client wrote (my_exactness.sql) that a field cannot hold as
// the file does read as exactly as a field can (or Null), and an edit of
// another column under every UpdateMode and WhereMode, with a key and
// without one, writes none of them back: the client then shows them as they
// were (my_exactness.keep).
uses sqlconfig, sqlhelpers;
var C: TZConnection;
begin
  C := NewConnection;
  C.Connect;
  PrintRows(C, 'select id, f, b, dt6, t6, fl from x order by id');
  EditNotes(C, 'select id, f, b, dt6, t6, fl, note from x order by id');
  EditNotes(C, 'select id, f, b, dt6, t6, fl, note from y order by id');
  Print('notes: ' + ScalarOf(C, 'select group_concat(note separator '' '') from (select note from x order by id) s') + '; '
    + ScalarOf(C, 'select group_concat(note separator '' '') from (select note from y order by id) s'));
  C.Free;
end.
