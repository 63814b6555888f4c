program pg_numeric_edges;
// Numbers psql wrote (pg_numeric_edges.sql) that no exact field holds:
// NaN and the infinities read as Null (the "read:" lines, which the test
// compares with psql's own) and stay as they were when other fields are
// edited; a sum leaves them out.  Results of more digits than an exact
// field keeps read rounded to its digits, or as floats, never failing.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;
  Sum: Double;
  i: Integer;
const
  // A product of 80 decimals.
  Fourth = '(1::numeric / 3) * (1::numeric / 3) * (1::numeric / 3) * (1::numeric / 3)';
begin
  C := NewConnection;
  C.Connect;
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  DecimalSeparator := '.';
  Q.SQL.Text := 'select id, a, b, c, note from nn order by id';
  Q.Open;
  Print('fields: ' + Q.FieldByName('a').ClassName + ' ' + Q.FieldByName('b').ClassName + ' '
    + Q.FieldByName('c').ClassName);
  Q.UpdateMode := umUpdateAll;
  Sum := 0;
  while not Q.Eof do
  begin
    if not Q.FieldByName('a').IsNull then Sum := Sum + Q.FieldByName('a').AsFloat;
    Q.Edit;
    Q.FieldByName('note').AsString := Q.FieldByName('note').AsString + '!';
    Q.Post;
    Q.Next;
  end;
  Print('sum of a: ' + FloatToStr(Sum) + ', server: ' + ScalarOf(C, 'select sum(a) from nn where a <> ''NaN'''));
  Q.Close;
  Q.Open;
  while not Q.Eof do
  begin
    Print('read: ' + Q.FieldByName('id').AsString + '|' + Q.FieldByName('a').AsString + '|'
      + Q.FieldByName('b').AsString + '|' + Q.FieldByName('c').AsString + '|' + Q.FieldByName('note').AsString);
    Q.Next;
  end;
  Q.Close;
  // Long results, kept and streamed.
  Q.SQL.Text := 'select (1::numeric / 3) ^ 4 as p, ' + Fourth + ' as q, power(10::numeric, 70) as big, '
    + '2::numeric ^ 300 as huge';
  Print('fourth: ' + ScalarOf(C, 'select (' + Fourth + ')::text'));
  Print('  rounded by the server: ' + ScalarOf(C, 'select trim_scale(round(' + Fourth + ', 64))::text'));
  for i := 0 to 1 do
  begin
    Q.UniDirectional := i = 1;
    Q.Open;
    Print('long ' + YesNo(i = 1) + ': ' + Q.FieldByName('p').ClassName + ' ' + Q.FieldByName('p').AsString);
    Print('  ' + Q.FieldByName('q').ClassName + ' ' + Q.FieldByName('q').AsString);
    Print('  ' + Q.FieldByName('big').ClassName + ' ' + FloatToStr(Q.FieldByName('big').AsFloat) + ' '
      + YesNo(Q.FieldByName('big').IsNull));
    Print('  ' + Q.FieldByName('huge').ClassName + ' ' + FloatToStr(Q.FieldByName('huge').AsFloat));
    Q.Close;
  end;
  Q.Free;
  C.Free;
end.
