program fb_exactness;
// Values isql-fb wrote (fb_exactness.sql) that a field cannot hold as
// the file does read as exactly as a field can (or Null), and an edit of
// another column under every UpdateMode and WhereMode, with a key and
// without one, writes none of them back: isql-fb then shows them as they
// were (fb_exactness.keep).
uses sqlconfig, sqlhelpers;
var C: TZConnection;
begin
  C := NewConnection;
  C.Connect;
  PrintRows(C, 'select id, t, ts from x order by id');
  EditNotes(C, 'select id, t, ts, note, sn, mn from x order by id');
  EditNotes(C, 'select id, t, ts, note, sn, mn from y order by id');
  Print('notes: ' + ScalarOf(C, 'select list(note, '' '') from (select note from x order by id)') + '; '
    + ScalarOf(C, 'select list(note, '' '') from (select note from y order by id)'));
  C.Free;
end.
