program sqlite_exactness;
// Values sqlite3 wrote (sqlite_exactness.sql) that a field cannot hold as
// the file does read as exactly as a field can (or Null), and an edit of
// another column under every UpdateMode and WhereMode, with a key and
// without one, writes none of them back: sqlite3 then shows them as they
// were (sqlite_exactness.keep).
uses sqlconfig, sqlhelpers;
var C: TZConnection;
begin
  C := NewConnection;
  C.Connect;
  PrintRows(C, 'select id, d, t, n, b, c, bl, tx from x order by id');
  EditNotes(C, 'select id, d, t, n, b, c, bl, tx, note from x order by id');
  EditNotes(C, 'select id, d, t, n, b, c, bl, tx, note from y order by id');
  Print('notes: ' + ScalarOf(C, 'select group_concat(note, '' '') from (select note from x order by id) s') + '; '
    + ScalarOf(C, 'select group_concat(note, '' '') from (select note from y order by id) s'));
  C.Free;
end.
