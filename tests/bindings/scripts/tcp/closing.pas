program closing;
// A server whose handlers close their connections: after an answer, after
// a receive time-out, after a line past MaxLineLength, with AbortSocket;
// clients that go away, with or without a reset; a connection the script
// closes while its thread waits, one left idle and one with a request
// nobody read.  Each closed connection ends its thread, and the server is
// freed at once.
const
  CRLF = ''#13#10;
var
  Srv: TTCPSockServer;
  Ended: Integer;

procedure NewThread(AThread: TTCPThread);
begin
  AThread.Socket.MaxLineLength := 1000;
end;

procedure Serve(ASocket: TTCPBlockSocket; AThread: TTCPThread);
var
  S: string;
begin
  S := ASocket.RecvString(300);
  if ASocket.LastError <> 0 then
  begin
    Print('dropped after error ' + IntToStr(ASocket.LastError));
    ASocket.CloseSocket;
    Exit;
  end;
  if S = 'QUIT' then
  begin
    ASocket.SendString('221 bye'#13#10);
    ASocket.CloseSocket;
    Exit;
  end;
  if S = 'ABORT' then
  begin
    ASocket.AbortSocket;
    Exit;
  end;
  if S = 'SLEEP' then
    Exit;
  ASocket.SendString('250 ' + S + CRLF);
end;

procedure ThreadEnded(Sender: TObject);
begin
  if Sender = Srv then
    Print('server ended')
  else
    Ended := Ended + 1;
end;

// Serves the handlers until N connection threads have ended.
procedure WaitEnded(N: Integer);
var
  I: Integer;
begin
  I := 0;
  while (Ended < N) and (I < 1000) do
  begin
    TestProcessQueued(10);
    I := I + 1;
  end;
  Print('ended ' + IntToStr(Ended));
end;

// The next line the server sends to C, serving handlers meanwhile.
function Answer(C: TTCPBlockSocket): string;
var
  I: Integer;
begin
  I := 0;
  while not C.CanRead(0) and (I < 500) do
  begin
    TestProcessQueued(10);
    I := I + 1;
  end;
  Result := C.RecvString(1000);
end;

// What C reads once the server has closed its connection: nothing, and
// the error of a closed connection.
function Closed(C: TTCPBlockSocket): string;
var
  S: string;
begin
  S := Answer(C);
  Result := '[' + S + '] closed: ' + IntToStr(C.LastError);
end;

function Client: TTCPBlockSocket;
begin
  Result := TTCPBlockSocket.Create;
  Result.Connect('127.0.0.1', '$PORT');
end;

var
  C, Idle, Unread: TTCPBlockSocket;
  Line: string;
  I: Integer;
begin
  Srv := TTCPSockServer.Create(True);
  Srv.Address := '127.0.0.1';
  Srv.Port := '$PORT';
  Srv.OnReciveData := @Serve;
  Srv.OnNewTCPThread := @NewThread;
  Srv.OnTerminate := @ThreadEnded;
  Srv.Start;
  TestProcessQueued(300);

  // An answer, then the handler closes.
  C := Client;
  C.SendString('HELO'#13#10'QUIT'#13#10);
  Print(Answer(C));
  Print(Answer(C));
  Print(Closed(C));
  C.Free;
  WaitEnded(1);

  // A line without its end: the handler's receive times out.
  C := Client;
  C.SendString('half a line');
  Print(Closed(C));
  C.Free;
  WaitEnded(2);

  // 16 384 bytes without a line end: past MaxLineLength.
  C := Client;
  Line := 'x';
  for I := 1 to 14 do
    Line := Line + Line;
  C.SendString(Line);
  Print(Closed(C));
  C.Free;
  WaitEnded(3);

  // The handler aborts the connection.
  C := Client;
  C.SendString('ABORT'#13#10);
  Print(Closed(C));
  C.Free;
  WaitEnded(4);

  // Clients that go away after an answer: closing, and resetting.
  for I := 1 to 2 do
  begin
    C := Client;
    C.SendString('client ' + IntToStr(I) + CRLF);
    Print(Answer(C));
    if I = 1 then C.CloseSocket else C.AbortSocket;
    C.Free;
    WaitEnded(4 + I);
  end;

  // The script closes a connection while its thread waits for data.
  C := Client;
  C.SendString('three'#13#10);
  Print(Answer(C));
  TTCPThread(Srv.ThreadList.Items[Srv.ThreadList.Count - 1]).Socket.CloseSocket;
  WaitEnded(7);
  Print(Closed(C));
  C.Free;

  // An idle connection, and one whose request the handler left unread.
  Idle := Client;
  Unread := Client;
  Unread.SendString('SLEEP'#13#10'more'#13#10);
  TestProcessQueued(300);

  Srv.Terminate;
  Srv.WaitFor;
  Srv.Free;
  Print('freed, ended ' + IntToStr(Ended));
  Print(Closed(Idle));
  Idle.Free;
  Unread.Free;
end.
