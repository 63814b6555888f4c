program my_server;
// MariaDB: refused logins, the server's error texts, a script with
// DELIMITER, a sequence, the catalog, and a connection ended by the server
// in the middle of a query.
uses sqlconfig;
var
  C, C2: TZConnection;
  P: TZSQLProcessor;
  S: TZSequence;
  M: TZSQLMetadata;
  L: TStringList;
  Id: string;

function YesNo(B: Boolean): string;
begin
  if B then Result := 'yes' else Result := 'no';
end;

function NewConnection: TZConnection;
begin
  Result := TZConnection.Create(nil);
  Result.Protocol := SqlProtocol;
  Result.HostName := SqlHost;
  Result.Port := SqlPort;
  Result.Database := SqlDatabase;
  Result.User := SqlUser;
  Result.Password := SqlPassword;
end;

function Scalar(AConnection: TZConnection; const ASQL: string): string;
var R: TZReadOnlyQuery;
begin
  R := TZReadOnlyQuery.Create(nil);
  R.Connection := AConnection;
  R.SQL.Text := ASQL;
  R.Open;
  Result := R.Fields.Fields[0].AsString;
  R.Free;
end;

begin
  C := NewConnection;
  C.Connect;

  // Logins that fail say why, and never with the password.
  C2 := NewConnection;
  C2.Password := 'wrong-pass-123';
  try
    C2.Connect;
    Print('wrong password: connected');
  except
    on E: Exception do
      Print('wrong password: ' + YesNo(Pos('Access denied', E.Message) > 0)
        + ', password in the text: ' + YesNo(Pos('wrong-pass-123', E.Message) > 0));
  end;
  C2.Password := SqlPassword;
  C2.Port := SqlDeadPort;
  try
    C2.Connect;
    Print('refused: connected');
  except
    on E: Exception do Print('refused: ' + YesNo(Pos('Can''t connect', E.Message) > 0));
  end;
  Print('connected after both: ' + YesNo(C2.Connected));
  C2.Free;

  // The server's own message.
  try
    C.ExecuteDirect('select * from no_such_table');
  except
    on E: Exception do Print(E.Message);
  end;

  // A script whose procedure body holds semicolons.
  P := TZSQLProcessor.Create(nil);
  P.Connection := C;
  P.Script.Text := 'create table people (id integer not null primary key, name varchar(40), amount numeric(10,2));'#10
    + 'DELIMITER //'#10
    + 'create procedure twice(in x integer, out y integer)'#10
    + 'begin'#10
    + '  set y = x * 2;'#10
    + 'end //'#10
    + 'DELIMITER ;'#10
    + 'insert into people (id, name, amount) values (1, ''a;b'', 1.5);';
  Print('statements: ' + IntToStr(P.StatementCount));
  P.Execute;
  C.ExecuteDirect('call twice(21, @y)');
  Print('twice(21) = ' + Scalar(C, 'select @y') + ', first name: ' + Scalar(C, 'select name from people where id = 1'));

  // Sequences.
  C.ExecuteDirect('create sequence people_seq');
  S := TZSequence.Create(nil);
  S.Connection := C;
  S.SequenceName := 'people_seq';
  Print('next: ' + IntToStr(S.GetNextValue));
  Print('next: ' + IntToStr(S.GetNextValue));
  Print('current: ' + IntToStr(S.GetCurrentValue));
  Print(S.GetNextValueSQL);

  // The catalog.
  L := TStringList.Create;
  C.GetTableNames('', L);
  Print('tables: ' + L.CommaText);
  L.Clear;
  C.GetStoredProcNames('', L);
  Print('procedures: ' + L.CommaText);
  M := TZSQLMetadata.Create(nil);
  M.Connection := C;
  M.MetadataType := mdColumns;
  M.TableName := 'people';
  M.Open;
  while not M.Eof do
  begin
    Print('  ' + M.FieldByName('COLUMN_NAME').AsString + ' ' + M.FieldByName('TYPE_NAME').AsString + ' '
      + M.FieldByName('IS_NULLABLE').AsString);
    M.Next;
  end;
  M.Close;

  // The server ends this connection in the middle of a query.
  Id := Scalar(C, 'select connection_id()');
  ShellExecute(0, 'open', '/bin/sh', '-c "sleep 1; mariadb --no-defaults -h 127.0.0.1 -P ' + IntToStr(SqlPort)
    + ' -u ' + SqlUser + ' -p' + SqlPassword + ' -e ''kill ' + Id + '''"', '', 0);
  try
    C.ExecuteDirect('select sleep(30)');
    Print('killed: ' + Scalar(C, 'select 1'));
  except
    on E: Exception do Print('killed: ' + YesNo(Pos('SQL Error', E.Message) = 1));
  end;
  Print('ping: ' + YesNo(C.Ping));
  C2 := NewConnection;
  C2.Connect;
  Print('next connection: ' + Scalar(C2, 'select 1'));
  C2.Free;
  M.Free;
  L.Free;
  S.Free;
  P.Free;
  C.Free;
end.
