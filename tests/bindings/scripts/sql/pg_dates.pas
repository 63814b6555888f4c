program pg_dates;
// PostgreSQL's infinite timestamps and dates read as the last and the first
// moment a date field holds, never failing the query; a date before Christ
// fails it with an error that names the field and the value; the earliest
// and latest dates of the calendar come back exact.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;

function Stamp(const AName: string): string;
begin
  if Q.FieldByName(AName).IsNull then Result := 'NULL'
  else Result := FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', Q.FieldByName(AName).AsDateTime);
end;

begin
  C := NewConnection;
  C.Connect;
  C.ExecuteDirect('create table days (id integer primary key, at timestamp, day date)');
  C.ExecuteDirect('insert into days values (1, ''infinity'', ''infinity''), (2, ''-infinity'', ''-infinity''),'
    + ' (3, ''0001-01-01 00:00:00'', ''0001-01-01''), (4, ''9999-12-31 23:59:59.999'', ''9999-12-31''),'
    + ' (5, null, null), (6, ''0044-03-15 12:00:00 BC'', ''0044-03-15 BC'')');
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'select id, at, day from days where id < 6 order by id';
  Q.Open;
  while not Q.Eof do
  begin
    Print(Q.FieldByName('id').AsString + ': ' + Stamp('at') + ' | ' + Stamp('day'));
    Q.Next;
  end;
  Q.Close;
  Q.SQL.Text := 'select day from days where id = 6';
  try
    Q.Open;
    Print('BC: ' + Stamp('day'));
  except
    on E: Exception do Print('BC: ' + E.ClassName + ': ' + E.Message);
  end;
  Q.Free;
  C.Free;
end.
