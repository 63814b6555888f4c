program events;
// Events posted by the server (POST_EVENT) reach OnEventAlert on the main
// thread with their name and count; a handler that cancels stops the
// alerts; and the error texts can hold the SQL code.
uses ibxconfig, ibxhelpers;
var
  Db: TIBDatabase;
  E: TIBEvents;
  Got: string;
  Alerts, i: Integer;
  Codes: TIBDataBaseErrorMessages;

procedure OnAlert(Sender: TObject; EventName: string; EventCount: Integer; var CancelAlerts: Boolean);
begin
  Got := Got + EventName + ' x' + IntToStr(EventCount) + ' ';
  Inc(Alerts);
  CancelAlerts := EventName = 'stop';
end;

procedure WaitFor(ACount: Integer);
var n: Integer;
begin
  n := 0;
  while (Alerts < ACount) and (n < 100) do
  begin
    TestProcessQueued(50);
    Inc(n);
  end;
end;

begin
  Db := NewDatabase('events.fdb');
  Db.CreateDatabase;
  E := TIBEvents.Create(nil);
  E.Database := Db;
  E.Events.Add('ping');
  E.Events.Add('stop');
  E.OnEventAlert := @OnAlert;
  E.DeferredRegister := True;
  Print('deferred: ' + YesNo(E.DeferredRegister));
  E.RegisterEvents;
  Print('registered: ' + YesNo(E.Registered));
  Exec(Db, 'execute block as begin post_event ''ping''; post_event ''ping''; post_event ''other''; end');
  Db.DefaultTransaction.Commit;
  WaitFor(1);
  Print('alerts: ' + Got);
  Exec(Db, 'execute block as begin post_event ''stop''; end');
  Db.DefaultTransaction.Commit;
  WaitFor(2);
  Print('alerts: ' + Got + ', registered: ' + YesNo(E.Registered));
  Exec(Db, 'execute block as begin post_event ''ping''; end');
  Db.DefaultTransaction.Commit;
  for i := 1 to 10 do TestProcessQueued(30);
  Print('after cancel: ' + IntToStr(Alerts));
  E.Free;

  // Error texts with the SQL code line first.
  Codes := [ShowSQLCode, ShowIBMessage];
  SetIBDataBaseErrorMessages(Codes);
  try
    Exec(Db, 'select * from nothing');
  except
    on Ex: Exception do Print(LineOf(Ex.Message, 1) + ' / ' + LineOf(Ex.Message, 2));
  end;
  Db.Free;
  Print('done');
end.
