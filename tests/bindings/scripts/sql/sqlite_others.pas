program sqlite_others;
// A file written by the sqlite3 tool (sqlite_others.sql), as browsers,
// phones and Python programs write them: every value reads whole, as
// sqlite3 shows it, whether the rows are kept or streamed.  A column
// without a type or whose values differ in kind becomes one that holds
// them all (a text, or a float for integers and reals), a REAL in an
// INTEGER column is never cut, nor a text longer than its VARCHAR or an
// integer past the 32 bits of a NUMERIC(9) (kept: the field widens;
// streamed: the row is refused naming the field), a date text that is
// not ISO reads as Null (never failing the query), and moments before
// 1899-12-30 keep their day and time, from texts and from Julian day
// numbers alike.  The lines
// "table: a|b|c" are the ones sqlite3 prints.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;

procedure Dump(const ATitle, ASQL: string; AStream: Boolean);
var
  Q: TZReadOnlyQuery;
  i: Integer;
  Line, Kinds: string;
begin
  Q := TZReadOnlyQuery.Create(nil);
  try
    Q.Connection := C;
    Q.UniDirectional := AStream;
    Q.SQL.Text := ASQL;
    Q.Open;
    Kinds := '';
    for i := 0 to Q.FieldCount - 1 do
      Kinds := Kinds + ' ' + Q.Fields.Fields[i].ClassName;
    if AStream then Print(ATitle + ' streamed:' + Kinds) else Print(ATitle + ' kept:' + Kinds);
    while not Q.Eof do
    begin
      Line := '';
      for i := 0 to Q.FieldCount - 1 do
      begin
        if i > 0 then Line := Line + '|';
        if Q.Fields.Fields[i] is TDateField then
        begin
          if not Q.Fields.Fields[i].IsNull then
            Line := Line + FormatDateTime('yyyy-mm-dd', Q.Fields.Fields[i].AsDateTime);
        end
        else if Q.Fields.Fields[i] is TDateTimeField then
        begin
          if not Q.Fields.Fields[i].IsNull then
            Line := Line + FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', Q.Fields.Fields[i].AsDateTime);
        end
        else
          Line := Line + Q.Fields.Fields[i].AsString;
      end;
      Print(ATitle + ': ' + Line);
      Q.Next;
    end;
  except
    on E: Exception do Print(ATitle + ': ' + E.ClassName + ': ' + E.Message);
  end;
  Q.Free;
end;

begin
  C := NewConnection;
  C.Connect;
  Dump('kv', 'select k, v from kv order by k', False);
  Dump('kv', 'select k, v from kv order by k', True);
  Dump('nums', 'select id, n, r, m from nums order by id', False);
  Dump('nums', 'select id, n, r, m from nums order by id', True);
  Dump('days', 'select id, d, ts from days order by id', False);
  Dump('days', 'select id, d, ts from days order by id', True);
  Dump('sized', 'select id, s, i from sized order by id', False);
  Dump('sized', 'select id, s, i from sized order by id', True);
  C.Free;
end.
