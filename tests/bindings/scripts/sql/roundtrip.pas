program roundtrip;
// One script for every server (the test writes the unit sqlconfig with the
// connection and the column types of its dialect): a table of 1000 rows
// written through parameters (Cyrillic texts, dates, times, exact numbers,
// Nulls, a blob of 1.6 MB), read back and compared, searched, edited, deleted,
// changed through cached updates and a transaction rolled back.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q, R: TZQuery;
  i, Bad, Count: Integer;
  Blob, Chunk: string;
  Ok: Boolean;

function RowName(I: Integer): string;
begin
  Result := 'Пользователь №' + IntToStr(I) + ' «ёЁ»';
end;

function RowBorn(I: Integer): TDateTime;
begin
  Result := EncodeDate(1940 + I mod 60, 1 + I mod 12, 1 + I mod 28);
end;

function RowStamp(I: Integer): TDateTime;
begin
  Result := RowBorn(I) + EncodeTime(I mod 24, I mod 60, (I * 7) mod 60, (I * 13) mod 1000);
end;

function RowAmount(I: Integer): string;
begin
  Result := FormatFloat('0.00', ((I * 7919) mod 1000000) / 100 - 2500);
end;

function Stamp(D: TDateTime): string;
begin
  Result := FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', D);
end;

procedure Check(const AWhat: string; AOk: Boolean);
begin
  if AOk then Print(AWhat + ': ok') else Print(AWhat + ': WRONG');
end;

function CountOf(const ASQL: string): Integer;
begin
  R.SQL.Text := ASQL;
  R.Open;
  Result := R.Fields.Fields[0].AsInteger;
  R.Close;
end;

begin
  C := NewConnection;
  C.Connect;
  Print('connected: ' + YesNo(C.Connected));
  C.ExecuteDirect('create table people (id integer not null primary key, name varchar(60), born date, stamp '
    + SqlTimestamp + ', amount numeric(12,2), note ' + SqlText + ', data ' + SqlBlob + ')');
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  R := TZQuery.Create(nil);
  R.Connection := C;

  // 1.6 MB: 4096 times the text of every Chr value (#0 and control bytes included).
  Chunk := '';
  for i := 0 to 255 do Chunk := Chunk + Chr(i);
  Blob := Chunk;
  for i := 1 to 12 do Blob := Blob + Blob;

  Q.SQL.Text := 'insert into people (id, name, born, stamp, amount, note, data) '
    + 'values (:id, :name, :born, :stamp, :amount, :note, :data)';
  C.StartTransaction;
  for i := 1 to 1000 do
  begin
    Q.ParamByName('id').AsInteger := i;
    Q.ParamByName('name').AsString := RowName(i);
    Q.ParamByName('born').AsDate := RowBorn(i);
    Q.ParamByName('stamp').AsDateTime := RowStamp(i);
    Q.ParamByName('amount').AsCurrency := StrToCurr(RowAmount(i));
    if i mod 7 = 0 then
      Q.ParamByName('note').Clear
    else
      Q.ParamByName('note').AsString := 'Заметка ' + IntToStr(i);
    if i = 1 then
      Q.ParamByName('data').AsBlob := Blob
    else
      Q.ParamByName('data').Clear;
    Q.ExecSQL;
  end;
  C.Commit;
  Print('rows: ' + IntToStr(CountOf('select count(*) from people')));

  // Everything read back as it was written.
  Q.SQL.Text := 'select id, name, born, stamp, amount, note, data from people order by id';
  Q.Open;
  Print('records: ' + IntToStr(Q.RecordCount));
  Bad := 0;
  while not Q.Eof do
  begin
    i := Q.FieldByName('id').AsInteger;
    Ok := (Q.FieldByName('name').AsString = RowName(i))
      and (FormatDateTime('yyyy-mm-dd', Q.FieldByName('born').AsDateTime) = FormatDateTime('yyyy-mm-dd', RowBorn(i)))
      and (Stamp(Q.FieldByName('stamp').AsDateTime) = Stamp(RowStamp(i)))
      and (FormatFloat('0.00', Q.FieldByName('amount').AsFloat) = RowAmount(i))
      and (Q.FieldByName('note').IsNull = (i mod 7 = 0))
      and (Q.FieldByName('data').IsNull = (i <> 1));
    if Ok and (i mod 7 <> 0) then Ok := Q.FieldByName('note').AsString = 'Заметка ' + IntToStr(i);
    if not Ok then
    begin
      Inc(Bad);
      if Bad < 4 then
        Print('  differs: ' + IntToStr(i) + ' ' + Q.FieldByName('name').AsString + ' '
          + Stamp(Q.FieldByName('stamp').AsDateTime) + ' ' + Q.FieldByName('amount').AsString);
    end;
    Q.Next;
  end;
  Print('rows that differ: ' + IntToStr(Bad));
  Q.First;
  Check('blob read back', Q.FieldByName('data').AsString = Blob);
  // Currency (TBCDField), or the exact decimal where the server does not
  // say the column's precision (Firebird).
  if Q.FieldByName('amount').ClassName = 'TFMTBCDField' then
    Print('exact number: ' + Q.FieldByName('amount').AsString + ' TBCDField')
  else
    Print('exact number: ' + Q.FieldByName('amount').AsString + ' ' + Q.FieldByName('amount').ClassName);

  // Locate, edit and post; delete.
  Check('locate', Q.Locate('name', RowName(500), []));
  Print('found: ' + Q.FieldByName('id').AsString + ' ' + Q.FieldByName('note').AsString);
  Q.Edit;
  Q.FieldByName('name').AsString := 'Изменено';
  Q.FieldByName('amount').AsCurrency := 12345.67;
  Q.Post;
  Check('locate 3', Q.Locate('id', 3, []));
  Q.Delete;
  Print('after delete: ' + IntToStr(Q.RecordCount) + ' records, server '
    + IntToStr(CountOf('select count(*) from people')));
  Print('edited on the server: ' + IntToStr(CountOf('select count(*) from people where name = ''Изменено'' and amount = 12345.67')));

  // Cached updates: edits, an insert and a delete go in one ApplyUpdates.
  Q.CachedUpdates := True;
  Q.Locate('id', 10, []);
  Q.Edit;
  Q.FieldByName('note').AsString := 'Кэш';
  Q.Post;
  Q.Locate('id', 11, []);
  Q.Edit;
  Q.FieldByName('note').Clear;
  Q.Post;
  Q.Append;
  Q.FieldByName('id').AsInteger := 2000;
  Q.FieldByName('name').AsString := 'Новая строка';
  Q.FieldByName('amount').AsCurrency := -0.01;
  Q.Post;
  Q.Locate('id', 12, []);
  Q.Delete;
  Print('pending: ' + YesNo(Q.UpdatesPending) + ', server still has 12: '
    + IntToStr(CountOf('select count(*) from people where id = 12')));
  Q.ApplyUpdates;
  Print('pending after apply: ' + YesNo(Q.UpdatesPending));
  Print('applied: ' + IntToStr(CountOf('select count(*) from people where id = 10 and note = ''Кэш'''))
    + IntToStr(CountOf('select count(*) from people where id = 11 and note is null'))
    + IntToStr(CountOf('select count(*) from people where id = 2000 and amount = -0.01'))
    + IntToStr(CountOf('select count(*) from people where id = 12')));
  Q.CachedUpdates := False;

  // A transaction rolled back leaves nothing.
  C.StartTransaction;
  Print('in transaction: ' + YesNo(C.InTransaction));
  C.ExecuteDirect('insert into people (id, name) values (5000, ''temp'')');
  C.Rollback;
  Print('after rollback: ' + IntToStr(CountOf('select count(*) from people where id = 5000')));

  // Text that looks like SQL is a value.
  Q.Close;
  Q.SQL.Text := 'update people set note = :note where id = :id';
  Q.ParamByName('note').AsString := 'x''; DROP TABLE people; --';
  Q.ParamByName('id').AsInteger := 20;
  Q.ExecSQL;
  Print('rows affected: ' + IntToStr(Q.RowsAffected));
  Q.SQL.Text := 'select note from people where id = :id';
  Q.ParamByName('id').AsInteger := 20;
  Q.Open;
  Print('stored: ' + Q.Fields.Fields[0].AsString);
  Print('table still there: ' + IntToStr(CountOf('select count(*) from people')));

  // An SQL error is an exception the script catches.
  try
    C.ExecuteDirect('select * from no_such_table');
  except
    on E: Exception do Print('caught: ' + YesNo(Pos('SQL Error', E.Message) = 1));
  end;
  Print('still connected: ' + YesNo(C.Ping));
  R.Free;
  Q.Free;
  C.Free;
end.
