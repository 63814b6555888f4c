program tds_server;
// Microsoft SQL Server through FreeTDS (the test's own small TDS server):
// refused logins, rows written through parameters (Cyrillic texts, a text
// that looks like SQL, exact numbers, money, dates, a blob, Nulls) and read
// back with their field types, the server's error texts, a transaction
// rolled back, a unidirectional query read while other statements run on
// its connection and one closed half way, the catalog, and the server's
// process killed in the middle of a statement.
uses sqlconfig, sqlhelpers;
var
  C, C2: TZConnection;
  Q: TZQuery;
  R: TZReadOnlyQuery;
  i, n: Integer;
  Sum: Int64;
  Blob, Pid: string;

procedure AddRow(AId: Integer; const AName, ANote: string; AWithValues: Boolean);
begin
  Q.ParamByName('id').AsInteger := AId;
  Q.ParamByName('name').AsString := AName;
  Q.ParamByName('note').AsString := ANote;
  if AWithValues then
  begin
    Q.ParamByName('amount').AsCurrency := -1234.5;
    Q.ParamByName('price').AsCurrency := 19.99;
    Q.ParamByName('born').AsDateTime := EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 58, 0);
    Q.ParamByName('data').AsBlob := Blob;
    Q.ParamByName('flag').AsBoolean := True;
  end
  else
  begin
    Q.ParamByName('amount').Clear;
    Q.ParamByName('price').Clear;
    Q.ParamByName('born').Clear;
    Q.ParamByName('data').Clear;
    Q.ParamByName('flag').Clear;
  end;
  Q.ExecSQL;
end;

begin
  C := NewConnection;
  C.Connect;
  Print('connected: ' + YesNo(C.Connected));

  // Logins that fail say why, and never with the password.
  CheckRefusedLogins('Login failed for user', 'Unable to connect');

  C.ExecuteDirect('create table people (id int not null primary key, name nvarchar(40), note varchar(60), '
    + 'amount numeric(10,2), price money, born datetime, data image, flag bit)');
  Blob := '';
  for i := 0 to 255 do Blob := Blob + Chr(i);
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'insert into people (id, name, note, amount, price, born, data, flag) '
    + 'values (:id, :name, :note, :amount, :price, :born, :data, :flag)';
  AddRow(1, 'Пользователь «ёЁ»', 'Заметка', True);
  AddRow(2, 'x''; DROP TABLE people; --', '', False);
  Print('rows affected: ' + IntToStr(Q.RowsAffected));

  // Read back with the field types.
  Q.SQL.Text := 'select id, name, note, amount, price, born, data, flag from people order by id';
  Q.Open;
  for i := 0 to Q.FieldCount - 1 do
    Print('  ' + Q.Fields.Fields[i].FieldName + ': ' + Q.Fields.Fields[i].ClassName);
  while not Q.Eof do
  begin
    Print(Q.FieldByName('id').AsString + ' | ' + Q.FieldByName('name').AsString + ' | '
      + Q.FieldByName('note').AsString + ' | ' + Q.FieldByName('amount').AsString + ' | '
      + Q.FieldByName('price').AsString + ' | '
      + FormatDateTime('yyyy-mm-dd hh:nn:ss', Q.FieldByName('born').AsDateTime) + ' | '
      + IntToStr(Length(Q.FieldByName('data').AsString)) + ' bytes | ' + Q.FieldByName('flag').AsString
      + ' | nulls: ' + YesNo(Q.FieldByName('amount').IsNull) + YesNo(Q.FieldByName('data').IsNull)
      + YesNo(Q.FieldByName('note').IsNull));
    Q.Next;
  end;
  Q.First;
  Print('blob read back: ' + YesNo(Q.FieldByName('data').AsString = Blob));
  Q.Close;
  Q.SQL.Text := 'select id from people where name = :name';
  Q.ParamByName('name').AsString := 'x''; DROP TABLE people; --';
  Q.Open;
  Print('found by the text: ' + Q.FieldByName('id').AsString);
  Q.Close;

  // Edited and posted, then cached updates applied.
  Q.SQL.Text := 'select id, name, note, amount from people order by id';
  Q.Open;
  Q.Locate('id', 1, []);
  Q.Edit;
  Q.FieldByName('name').AsString := 'Изменено';
  Q.FieldByName('amount').AsCurrency := 12345.67;
  Q.Post;
  Q.CachedUpdates := True;
  Q.Append;
  Q.FieldByName('id').AsInteger := 3;
  Q.FieldByName('name').AsString := 'Новая строка';
  Q.Post;
  Print('pending: ' + YesNo(Q.UpdatesPending) + ', rows on the server: ' + ScalarOf(C, 'select count(*) from people'));
  Q.ApplyUpdates;
  Q.Close;
  Print('edited: ' + ScalarOf(C, 'select count(*) from people where name = ''Изменено'' and amount = 12345.67')
    + ', applied: ' + ScalarOf(C, 'select name from people where id = 3'));
  C.ExecuteDirect('delete from people where id = 3');

  // The server's own message.
  try
    C.ExecuteDirect('select * from no_such_table');
  except
    on E: Exception do Print(E.Message);
  end;
  try
    C.ExecuteDirect('insert into people (id) values (1)');
  except
    on E: Exception do Print(FirstLine(E.Message));
  end;

  // A transaction rolled back, one committed.
  C.StartTransaction;
  C.ExecuteDirect('delete from people where id = 1');
  C.Rollback;
  Print('after rollback: ' + ScalarOf(C, 'select count(*) from people'));
  C.StartTransaction;
  C.ExecuteDirect('delete from people where id = 2');
  C.Commit;
  Print('after commit: ' + ScalarOf(C, 'select count(*) from people'));
  // A post the server refuses inside a transaction is taken back to its
  // savepoint; the transaction goes on and commits the next.
  Q.CachedUpdates := False;
  Q.Open;
  C.StartTransaction;
  Q.Append;
  Q.FieldByName('id').AsInteger := 1;
  Q.FieldByName('name').AsString := 'Дубль';
  try
    Q.Post;
  except
    Print('refused in a transaction, still editing: ' + YesNo(Q.State = dsInsert));
  end;
  Q.FieldByName('id').AsInteger := 4;
  Q.Post;
  C.Commit;
  Q.Close;
  Print('committed: ' + ScalarOf(C, 'select count(*) from people where id = 4'));
  C.ExecuteDirect('delete from people where id = 4');

  // A unidirectional query reads its rows one at a time; the connection
  // runs other statements meanwhile (the rest of the rows are read first)
  // and after one closed half way.
  C.ExecuteDirect('create table items (id int not null primary key, name nvarchar(40))');
  for i := 1 to 50 do
    C.ExecuteDirect('insert into items (id, name) values (' + IntToStr(i) + ', N''Строка ' + IntToStr(i) + ''')');
  R := TZReadOnlyQuery.Create(nil);
  R.Connection := C;
  R.UniDirectional := True;
  R.SQL.Text := 'select id, name from items order by id';
  R.Open;
  n := 0;
  Sum := 0;
  while not R.Eof do
  begin
    Inc(n);
    Sum := Sum + R.FieldByName('id').AsInteger;
    if n = 3 then
    begin
      Print('meanwhile: ' + ScalarOf(C, 'select count(*) from items'));
      C.ExecuteDirect('insert into items (id, name) values (100, N''Во время чтения'')');
    end;
    R.Next;
  end;
  Print('unidirectional: ' + IntToStr(n) + ' rows, ids ' + IntToStr(Sum) + ', RecordCount ' + IntToStr(R.RecordCount));
  R.Close;
  R.Open;
  R.Next;
  R.Close;
  Print('after an early Close: ' + ScalarOf(C, 'select count(*) from items'));
  R.Free;

  // The catalog.
  PrintCatalog(C, 'people', True, True);

  // The process serving this connection is killed in the middle of a statement.
  Pid := ScalarOf(C, 'select @@spid');
  ShellExecute(0, 'open', '/bin/sh', '-c "sleep 1; kill -9 ' + Pid + '"', '', 0);
  try
    C.ExecuteDirect('waitfor delay ''00:00:20''');
    Print('killed: no');
  except
    on E: Exception do Print('killed: ' + YesNo(Pos('SQL Error', E.Message) = 1));
  end;
  Print('ping: ' + YesNo(C.Ping));
  C2 := NewConnection;
  C2.Connect;
  Print('next connection: ' + ScalarOf(C2, 'select count(*) from people'));
  C2.Free;
  Q.Free;
  C.Free;
end.
