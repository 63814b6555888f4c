program all_date_filters;
// Filters over date, time and timestamp columns of every engine: rows at
// the ends of the calendar (0001-01-01, 9999-12-31 23:59:59.999), around
// 30 December 1899, times to the millisecond and a row of Nulls.  Each line
// gives the rows the filter keeps and, where asked, those the server's
// where keeps (a Null date is the blank in a filter, before every date, and
// matches nothing in a where).
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;
  TimeType: string;

function Ids(D: TDataSet): string;
begin
  Result := '';
  D.First;
  while not D.Eof do
  begin
    Result := Result + ' ' + D.FieldByName('id').AsString;
    D.Next;
  end;
end;

function ServerIds(const ACondition: string): string;
var S: TZReadOnlyQuery;
begin
  S := TZReadOnlyQuery.Create(nil);
  S.Connection := C;
  S.SQL.Text := 'select id from dft where ' + ACondition + ' order by id';
  S.Open;
  Result := Ids(S);
  S.Free;
end;

procedure Show(const AFilter, AWhere: string);
var Line: string;
begin
  Q.Filtered := False;
  Line := AFilter + ':';
  try
    Q.Filter := AFilter;
    Q.Filtered := True;
    Line := Line + Ids(Q);
  except
    on E: Exception do Line := Line + ' ' + E.ClassName + ': ' + E.Message;
  end;
  if AWhere <> '' then Line := Line + ', server' + ServerIds(AWhere);
  Print(Line);
end;

procedure Add(AId: Integer; ADate, ATime, AStamp: TDateTime);
begin
  Q.Append;
  Q.FieldByName('id').AsInteger := AId;
  Q.FieldByName('d').AsDateTime := ADate;
  Q.FieldByName('t').AsDateTime := ATime;
  Q.FieldByName('ts').AsDateTime := AStamp;
  Q.Post;
end;

begin
  C := NewConnection;
  C.Connect;
  // MariaDB keeps no milliseconds of a time without them.
  TimeType := 'time';
  if Pos('MariaDB', SqlProtocol) > 0 then TimeType := 'time(3)';
  C.ExecuteDirect('create table dft (id integer primary key, d date, t ' + TimeType + ', ts ' + SqlTimestamp + ')');
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'select id, d, t, ts from dft order by id';
  Q.Open;
  Add(1, EncodeDate(2024, 2, 29), EncodeTime(12, 0, 0, 0), EncodeDate(2024, 2, 29) + EncodeTime(10, 30, 0, 0));
  Add(2, EncodeDate(1, 1, 1), 0, EncodeDate(1, 1, 1));
  Add(3, EncodeDate(9999, 12, 31), EncodeTime(23, 59, 59, 999), EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 999));
  Add(4, EncodeDate(1899, 12, 30), EncodeTime(0, 0, 1, 0), -1.5);
  Add(5, EncodeDate(2024, 1, 1), EncodeTime(12, 0, 0, 1), EncodeDate(2024, 1, 1) + EncodeTime(12, 0, 0, 0));
  Q.Append;
  Q.FieldByName('id').AsInteger := 6;
  Q.Post;
  Q.Close;
  Q.Open;
  Print('d: ' + Q.FieldByName('d').ClassName + ', t: ' + Q.FieldByName('t').ClassName + ', ts: '
    + Q.FieldByName('ts').ClassName);
  Show('d = ''2024-02-29''', 'd = ''2024-02-29''');
  Show('d > ''2024-01-01''', 'd > ''2024-01-01''');
  Show('d = ''20240229''', '');
  Show('d < ''1900-01-01''', 'd < ''1900-01-01''');
  Show('d = ''1899-12-30''', 'd = ''1899-12-30''');
  Show('d = ''''', 'd is null');
  Show('d <> ''''', 'd is not null');
  Show('ts >= ''9999-12-31 23:59:59.999''', 'ts >= ''9999-12-31 23:59:59.999''');
  Show('ts < ''0001-01-01 00:00:01''', 'ts < ''0001-01-01 00:00:01''');
  Show('ts = ''1899-12-29 12:00''', 'ts = ''1899-12-29 12:00:00.000''');
  Show('ts >= ''2024-02-29'' AND ts < ''2024-03-01''', 'ts >= ''2024-02-29'' and ts < ''2024-03-01''');
  Show('ts > ''2024-01-01 11:59:59.999''', 'ts > ''2024-01-01 11:59:59.999''');
  Show('t = ''12:00:00.000''', 't = ''12:00:00.000''');
  Show('t > ''12:00''', 't > ''12:00:00.000''');
  Show('t = ''23:59:59.999''', 't = ''23:59:59.999''');
  Show('t < ''00:00:01.000''', 't < ''00:00:01.000''');
  Show('d < ts', '');
  Show('d = ts', '');
  Show('DTOS(d) = ''18991230''', '');
  Show('DTOS(ts) = ''18991229''', '');
  // What is wrong, by name.
  Show('d = 45351', '');
  Show('ts > ''31.12.2024''', '');
  Q.Free;
  C.Free;
end.
