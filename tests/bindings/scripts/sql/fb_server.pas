program fb_server;
// Firebird over 127.0.0.1: refused logins, the server's error texts, a
// script with SET TERM, a generator, the catalog, events through
// TZIBEventAlerter, and the server's process of the connection killed in
// the middle of a query.
uses sqlconfig, sqlhelpers;
var
  C, C2: TZConnection;
  P: TZSQLProcessor;
  SP: TZStoredProc;
  A: TZIBEventAlerter;
  Got: string;
  Alerts, Pid, i: Integer;

function Scalar(const ASQL: string): string;
begin
  Result := ScalarOf(C, ASQL);
end;

procedure OnAlert(Sender: TObject; EventName: string; EventCount: Integer; var CancelAlerts: Boolean);
begin
  Got := Got + EventName + ' x' + IntToStr(EventCount) + ' ';
  Inc(Alerts);
end;

begin
  C := NewConnection;
  C.Connect;

  // Logins that fail say why, and never with the password.
  CheckRefusedLogins('password are not defined', 'Failed to establish a connection');

  // The server's own message.
  try
    C.ExecuteDirect('select * from no_such_table');
  except
    on E: Exception do Print(FirstLine(E.Message) + ' / ' + YesNo(Pos('NO_SUCH_TABLE', E.Message) > 0));
  end;

  // A script whose procedure body holds semicolons.
  P := TZSQLProcessor.Create(nil);
  P.Connection := C;
  P.Script.Text := 'create table people (id integer not null primary key, name varchar(40), amount numeric(10,2));'#10
    + 'SET TERM ^ ;'#10
    + 'create procedure twice (x integer) returns (y integer) as'#10
    + 'begin'#10
    + '  y = x * 2;'#10
    + '  suspend;'#10
    + 'end^'#10
    + 'SET TERM ; ^'#10
    + 'insert into people (id, name, amount) values (1, ''a;b'', 1.5);';
  Print('statements: ' + IntToStr(P.StatementCount));
  P.Execute;
  Print('twice(21) = ' + Scalar('select y from twice(21)') + ', first name: ' + Scalar('select name from people where id = 1'));

  // The procedure through the component, its input bound.
  SP := TZStoredProc.Create(nil);
  SP.Connection := C;
  SP.StoredProcName := 'TWICE';
  SP.Params.CreateParam(ftInteger, 'X', ptInput);
  SP.ParamByName('X').AsInteger := 21;
  SP.Open;
  Print('stored procedure: ' + SP.FieldByName('Y').AsString);
  SP.Free;

  // Generators.
  C.ExecuteDirect('create sequence people_seq');
  Print('fixed text: [' + Scalar('select cast(''ёж'' as char(4)) from rdb$database') + ']');
  // An exact number beyond the range of the Currency field is refused,
  // never read as another number.
  Print('exact number: ' + Scalar('select cast(-922337203685477.58 as numeric(18,2)) from rdb$database'));
  try
    Print('too large: ' + Scalar('select cast(9000000000000000.12 as numeric(18,2)) from rdb$database'));
  except
    on E: Exception do Print('too large: ' + E.ClassName);
  end;
  PrintSequence(C, 'people_seq', 2);

  // The catalog.
  PrintCatalog(C, 'PEOPLE', True, True);

  // Events arrive with their counts, while the main thread handles its
  // calls.
  A := TZIBEventAlerter.Create(nil);
  A.Connection := C;
  A.Events.Add('ping');
  A.Events.Add('pong');
  A.OnEventAlert := @OnAlert;
  A.Registered := True;
  C.ExecuteDirect('execute block as begin post_event ''ping''; post_event ''ping''; end');
  for i := 1 to 100 do
    if Alerts = 0 then TestProcessQueued(50);
  Print('events: ' + Got);
  Got := '';
  C.ExecuteDirect('execute block as begin post_event ''pong''; post_event ''other''; end');
  for i := 1 to 100 do
    if Alerts = 1 then TestProcessQueued(50);
  Print('events: ' + Got);
  A.Registered := False;

  // The server's process of this connection killed in the middle of a query.
  Pid := StrToInt(Scalar('select mon$server_pid from mon$attachments where mon$attachment_id = current_connection'));
  ShellExecute(0, 'open', '/bin/sh', '-c "sleep 1; kill -9 ' + IntToStr(Pid) + '"', '', 0);
  try
    C.ExecuteDirect('select count(*) from rdb$fields a, rdb$fields b, rdb$fields c, rdb$fields d, rdb$fields e');
    Print('killed: finished');
  except
    on E: Exception do Print('killed: ' + YesNo(Pos('SQL Error', E.Message) = 1));
  end;
  Print('ping: ' + YesNo(C.Ping));
  // The server turns new connections away while it is still clearing up
  // after the killed process (longer on a busy machine): a program tries
  // again, as this one does for up to 30 s.
  C2 := NewConnection;
  for i := 1 to 60 do
    if not C2.Connected then
    try
      C2.Connect;
    except
      on E: Exception do Sleep(500);
    end;
  Print('next connection: ' + YesNo(C2.Connected));
  C2.Free;
  A.Free;
  P.Free;
  C.Free;
end.
