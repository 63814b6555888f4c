program pg_server;
// PostgreSQL: refused logins, the server's error texts, a script with
// dollar quoting, a sequence, the catalog, OnUpdateRecord handlers of two
// and three parameters, LISTEN/NOTIFY through TZPgEventAlerter, a buffered
// packet saved offline and applied later, and the server's process killed
// in the middle of a query.
uses sqlconfig, sqlhelpers;
var
  C, C2: TZConnection;
  Q, Q2: TZQuery;
  P: TZSQLProcessor;
  A: TZPgEventAlerter;
  Got: string;
  NotePid, Notes, Handled, Pid, i: Integer;

function Scalar(const ASQL: string): string;
begin
  Result := ScalarOf(C, ASQL);
end;

procedure OnNote(Sender: TObject; Event: string; ProcessID: Integer; Payload: string);
begin
  Got := Event + ' [' + Payload + ']';
  NotePid := ProcessID;
  Inc(Notes);
end;

procedure UpdateTwo(DataSet: TDataSet; UpdateKind: TUpdateKind);
begin
  Inc(Handled);
end;

procedure UpdateThree(DataSet: TDataSet; UpdateKind: TUpdateKind; var UpdateAction: TUpdateAction);
begin
  Inc(Handled);
  C.ExecuteDirect('insert into audit (what) values (''' + DataSet.FieldByName('name').AsString + ''')');
  UpdateAction := uaApplied;
end;

begin
  C := NewConnection;
  C.Connect;

  // Logins that fail say why, and never with the password.
  CheckRefusedLogins('password authentication failed', 'refused');

  // The server's own message.
  try
    C.ExecuteDirect('select * from no_such_table');
  except
    on E: Exception do Print(FirstLine(E.Message));
  end;

  // A script with dollar-quoted bodies.
  P := TZSQLProcessor.Create(nil);
  P.Connection := C;
  P.Script.Text := 'create table people (id serial primary key, name varchar(40), amount numeric(10,2));'#10
    + 'create function twice(x int) returns int as $$ begin return x * 2; end; $$ language plpgsql;'#10
    + 'insert into people (name, amount) values (''a;b'', 1.5), (''Второй'', 2.25), (''Третий'', 3);'#10
    + 'create table audit (what varchar(40))';
  Print('statements: ' + IntToStr(P.StatementCount));
  P.Execute;
  Print('twice(21) = ' + Scalar('select twice(21)') + ', first name: ' + Scalar('select name from people where id = 1'));

  // Sequences.
  PrintSequence(C, 'people_id_seq', 1);

  // The catalog.
  PrintCatalog(C, 'people', False, False);

  // OnUpdateRecord: a handler of two parameters never runs, one of three
  // applies the change itself.
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'select id, name, amount from people order by id';
  Q.CachedUpdates := True;
  Q.Open;
  Q.OnUpdateRecord := @UpdateTwo;
  Q.Edit;
  Q.FieldByName('name').AsString := 'Первый';
  Q.Post;
  Q.ApplyUpdates;
  Print('two parameters: handled ' + IntToStr(Handled) + ', applied by the dataset: ' + Scalar('select name from people where id = 1'));
  Q.OnUpdateRecord := @UpdateThree;
  Q.Next;
  Q.Edit;
  Q.FieldByName('name').AsString := 'Не сохранять';
  Q.Post;
  Q.ApplyUpdates;
  Print('three parameters: handled ' + IntToStr(Handled) + ', table keeps ' + Scalar('select name from people where id = 2')
    + ', audit ' + Scalar('select what from audit') + ', pending ' + YesNo(Q.UpdatesPending));
  Q.OnUpdateRecord := nil;
  Q.Close;

  // Offline: the rows with their changes go to a packet file, come back
  // in another query and are applied then.
  Q.Open;
  Q.Locate('id', 3, []);
  Q.Edit;
  Q.FieldByName('amount').AsCurrency := 33.33;
  Q.Post;
  Q.Append;
  Q.FieldByName('id').AsInteger := 10;
  Q.FieldByName('name').AsString := 'Из пакета';
  Q.Post;
  Q.Locate('id', 1, []);
  Q.Delete;
  Q.SaveToFile(SqlDir + 'people.packet');
  Q.CancelUpdates;
  Q.Close;
  Print('before the packet: ' + Scalar('select count(*) from people') + ' rows');
  Q2 := TZQuery.Create(nil);
  Q2.Connection := C;
  Q2.SQL.Text := 'select id, name, amount from people order by id';
  Q2.CachedUpdates := True;
  Q2.LoadFromFile(SqlDir + 'people.packet');
  Print('loaded: ' + IntToStr(Q2.RecordCount) + ' rows, pending ' + YesNo(Q2.UpdatesPending));
  Q2.ApplyUpdates;
  Print('applied: ' + Scalar('select string_agg(id || '':'' || name || '':'' || coalesce(amount, 0), '', '' order by id) from people'));

  // Notifications arrive on the main thread with name, process and payload.
  A := TZPgEventAlerter.Create(nil);
  A.Connection := C;
  A.EventNames.Add('ping');
  A.OnNotify := @OnNote;
  A.Active := True;
  C.ExecuteDirect('notify ping, ''привет''');
  for i := 1 to 100 do
    if Notes = 0 then TestProcessQueued(50);
  Pid := StrToInt(Scalar('select pg_backend_pid()'));
  Print('notify: ' + Got + ', from this session: ' + YesNo(NotePid = Pid) + ', count ' + IntToStr(Notes));
  A.Active := False;

  // The server's process killed in the middle of a query.
  ShellExecute(0, 'open', '/bin/sh', '-c "sleep 1; kill -9 ' + IntToStr(Pid) + '"', '', 0);
  try
    C.ExecuteDirect('select pg_sleep(30)');
    Print('killed: finished');
  except
    on E: Exception do Print('killed: ' + YesNo(Pos('SQL Error', E.Message) = 1));
  end;
  Print('ping: ' + YesNo(C.Ping));
  C2 := NewConnection;
  for i := 1 to 100 do
    if not C2.Connected then
    try
      C2.Connect;
    except
      Sleep(100);
    end;
  Print('next connection: ' + YesNo(C2.Connected));
  C2.Free;
  A.Free;
  Q2.Free;
  Q.Free;
  P.Free;
  C.Free;
end.
