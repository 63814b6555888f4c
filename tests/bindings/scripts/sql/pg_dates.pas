program pg_dates;
// PostgreSQL's infinite timestamps and dates read as the last and the first
// moment a date field holds, never failing the query; a date before Christ
// or after the year 9999 fails it with an error that names the field and
// the value; the earliest and latest dates of the calendar come back
// exact.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;

function Stamp(const AName: string): string;
begin
  if Q.FieldByName(AName).IsNull then Result := 'NULL'
  else Result := FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', Q.FieldByName(AName).AsDateTime);
end;

procedure Refused(const AColumn, AId: string);
begin
  Q.Close;
  Q.SQL.Text := 'select ' + AColumn + ' from days where id = ' + AId;
  try
    Q.Open;
    Print(AColumn + ' ' + AId + ': ' + Stamp(AColumn));
  except
    on E: Exception do Print(AColumn + ' ' + AId + ': ' + E.ClassName + ': ' + E.Message);
  end;
end;

begin
  C := NewConnection;
  C.Connect;
  C.ExecuteDirect('create table days (id integer primary key, at timestamp, day date)');
  C.ExecuteDirect('insert into days values (1, ''infinity'', ''infinity''), (2, ''-infinity'', ''-infinity''),'
    + ' (3, ''0001-01-01 00:00:00'', ''0001-01-01''), (4, ''9999-12-31 23:59:59.999'', ''9999-12-31''),'
    + ' (5, null, null), (6, ''0044-03-15 12:00:00 BC'', ''0044-03-15 BC''),'
    + ' (7, ''10000-01-01 00:00:00'', ''10000-01-01''), (8, ''294276-12-31 23:59:59.999999'', ''5874897-12-31'')');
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
  Refused('at', '6');
  Refused('at', '7');
  Refused('day', '7');
  Refused('at', '8');
  Refused('day', '8');
  Q.Free;
  C.Free;
end.
