program errors;
// Errors reach the script as EIBError with the SQL code and the engine's
// code: a server's SQL error, a user exception with a Cyrillic text, a
// wrong password, a missing database file, a server nobody runs, misuse
// of the components, and the server's process of the connection killed
// in the middle of a transaction.  No message holds the password.
uses ibxconfig, ibxhelpers;
var
  Db, Bad: TIBDatabase;
  Q: TIBSQL;
  Pid: string;

procedure Report(const AWhat: string; E: Exception);
begin
  if E is EIBError then
    Print(AWhat + ': ' + E.ClassName + ' sqlcode ' + IntToStr(EIBError(E).SQLCode) + ' engine ' + IntToStr(EIBError(E).IBErrorCode)
      + ' password shown: ' + YesNo(Pos(IbxPassword, E.Message) > 0))
  else
    Print(AWhat + ': ' + E.ClassName + ' password shown: ' + YesNo(Pos(IbxPassword, E.Message) > 0));
  Print('  ' + LineOf(E.Message, 1));
end;

procedure TryConnect(const AWhat, AName, APassword: string);
var Line: string;
begin
  Bad := TIBDatabase.Create(nil);
  Bad.DatabaseName := AName;
  Bad.Params.Add('user_name=' + IbxUser);
  Bad.Params.Add('password=' + APassword);
  try
    Bad.Connected := True;
    Print(AWhat + ': connected');
  except
    on E: Exception do
    begin
      // Without the file name, which names the test's folder.
      Line := LineOf(E.Message, 1);
      if Pos('"', Line) > 0 then Line := Copy(Line, 1, Pos('"', Line) - 1);
      Print(AWhat + ': ' + E.ClassName + ' sqlcode ' + IntToStr(EIBError(E).SQLCode) + ' engine ' + IntToStr(EIBError(E).IBErrorCode)
        + ' password shown: ' + YesNo(Pos(IbxPassword, E.Message) > 0));
      Print('  ' + Line);
    end;
  end;
  Print('  connected: ' + YesNo(Bad.Connected));
  Bad.Free;
end;

begin
  Db := NewDatabase('errors.fdb');
  Db.CreateDatabase;
  Exec(Db, 'create table t (id integer not null primary key, name varchar(20))');
  Exec(Db, 'create exception e_refused ''Нельзя: остаток меньше нуля''');
  Exec(Db, 'create procedure refuse as begin exception e_refused; end');
  Db.DefaultTransaction.Commit;

  // The server's errors.
  try
    Exec(Db, 'select * from no_such_table');
  except
    on E: Exception do Report('missing table', E);
  end;
  try
    Exec(Db, 'selec 1 from rdb$database');
  except
    on E: Exception do Report('syntax', E);
  end;
  Exec(Db, 'insert into t values (1, ''один'')');
  try
    Exec(Db, 'insert into t values (1, ''снова'')');
  except
    on E: Exception do Report('duplicate key', E);
  end;
  try
    Exec(Db, 'insert into t values (2, ''слишком длинное имя для поля'')');
  except
    on E: Exception do Report('too long', E);
  end;
  // A user exception: its own text is the third line.
  try
    Exec(Db, 'execute procedure refuse');
  except
    on E: Exception do
    begin
      Report('user exception', E);
      Print('  third line: ' + LineOf(E.Message, 3));
    end;
  end;
  // The transaction goes on after the errors.
  Print('rows: ' + Scalar(Db, 'select count(*) from t'));
  Db.DefaultTransaction.Commit;

  // Misuse of the components.
  Q := TIBSQL.Create(nil);
  try
    Q.ExecQuery;
  except
    on E: Exception do Report('no database', E);
  end;
  Q.Database := Db;
  try
    Q.ExecQuery;
  except
    on E: Exception do Report('empty statement', E);
  end;
  Q.SQL.Text := 'select id from t where id = :id';
  try
    Q.ParamByName('nope').AsInteger := 1;
  except
    on E: Exception do Report('unknown parameter', E);
  end;
  Q.ParamByName('id').AsInteger := 1;
  Q.ExecQuery;
  try
    Print(Q.FieldByName('NOPE').AsString);
  except
    on E: Exception do Report('unknown field', E);
  end;
  try
    Q.ExecQuery;
  except
    on E: Exception do Report('open twice', E);
  end;
  try
    Print(Q.Fields[7].AsString);
  except
    on E: Exception do Report('field index', E);
  end;
  try
    Print(Db.Transactions[99].Name);
  except
    on E: Exception do Report('transaction index', E);
  end;
  Q.Close;
  try
    Db.GenID('no_such_generator');
  except
    on E: Exception do Report('missing generator', E);
  end;
  try
    Db.DefaultTransaction.Commit;
    Db.DefaultTransaction.Commit;
  except
    on E: Exception do Report('commit twice', E);
  end;

  // Logins and databases that fail.
  TryConnect('wrong password', IbxServer + IbxFolder + 'errors.fdb', 'wrong-' + IbxPassword);
  TryConnect('missing file', IbxServer + IbxFolder + 'nothing-here.fdb', IbxPassword);
  TryConnect('no server', IbxDeadServer + IbxFolder + 'errors.fdb', IbxPassword);
  TryConnect('no name', '', IbxPassword);

  // The server's process of a transaction killed in its middle: errors,
  // and the database is usable again with a new transaction.
  Q.Transaction := TIBTransaction.Create(Db);
  Q.Transaction.DefaultDatabase := Db;
  Q.SQL.Text := 'select mon$server_pid from mon$attachments where mon$attachment_id = current_connection';
  Q.ExecQuery;
  Pid := Q.Fields[0].AsString;
  Q.Close;
  Exec(Db, 'delete from mon$attachments where mon$server_pid = ' + Pid);
  Db.DefaultTransaction.Commit;
  Q.SQL.Text := 'insert into t values (5, ''пять'')';
  try
    Q.ExecQuery;
    Print('killed: executed');
  except
    on E: Exception do Print('killed: ' + E.ClassName);
  end;
  try
    Q.Transaction.Rollback;
  except
    on E: Exception do Print('rollback after kill: ' + E.ClassName);
  end;
  Q.ExecQuery;
  Q.Transaction.Commit;
  Print('rows after a new transaction: ' + Scalar(Db, 'select count(*) from t'));
  Q.Free;
  Db.Free;
  Print('done');
end.
