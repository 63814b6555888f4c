program freeing;
// A server freed by one of its own handlers while other connections are
// live: by the handler of a request (which still answers after it), and by
// the OnTerminate of a connection whose client went.  Free returns, the
// connection whose handler freed the server ends after it, and the others
// are closed.  Then a server freed by its own OnNewTCPThread, and by its
// own OnTerminate when its port is taken, and the simple server by its
// OnReciveData.  Each round has a port of its own.
const
  CRLF = ''#13#10;
var
  Srv: TTCPSockServer;
  Simple: TSimpleTCPThread;
  Freed, FreeOnEnd: Boolean;
  Ended: Integer;

procedure Serve(ASocket: TTCPBlockSocket; AThread: TTCPThread);
var
  S: string;
begin
  S := ASocket.RecvString(300);
  if S = 'STOP' then
  begin
    Srv.Free;
    Srv := nil;
    Freed := True;
    ASocket.SendString('freed' + CRLF);
    Exit;
  end;
  if ASocket.LastError = 0 then
    ASocket.SendString('250 ' + S + CRLF);
end;

procedure ThreadEnded(Sender: TObject);
var
  Gone: TTCPSockServer;
begin
  Ended := Ended + 1;
  if FreeOnEnd and (Srv <> nil) then
  begin
    Gone := Srv;
    Srv := nil;
    Gone.Free;
    Freed := True;
  end;
end;

function Client(const APort: string): TTCPBlockSocket;
begin
  Result := TTCPBlockSocket.Create;
  Result.Connect('127.0.0.1', APort);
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

procedure WaitFreed;
var
  I: Integer;
begin
  I := 0;
  while not Freed and (I < 500) do
  begin
    TestProcessQueued(10);
    I := I + 1;
  end;
  // The connections' and the server's OnTerminate, the last of them after
  // the handler that freed the server returned.
  I := 0;
  while (Ended < 3) and (I < 500) do
  begin
    TestProcessQueued(10);
    I := I + 1;
  end;
  Print('freed ' + IntToStr(Ord(Freed)) + ', ended ' + IntToStr(Ended));
end;

procedure Round1(const APort: string; AOnEnd: Boolean);
var
  C, Idle: TTCPBlockSocket;
  S: string;
begin
  Freed := False;
  FreeOnEnd := AOnEnd;
  Ended := 0;
  Srv := TTCPSockServer.Create(True);
  Srv.Address := '127.0.0.1';
  Srv.Port := APort;
  Srv.OnReciveData := @Serve;
  Srv.OnTerminate := @ThreadEnded;
  Srv.Start;
  TestProcessQueued(300);
  Idle := Client(APort);
  C := Client(APort);
  C.SendString('HELO' + CRLF);
  Print(Answer(C));
  if AOnEnd then
    C.CloseSocket
  else
  begin
    C.SendString('STOP' + CRLF);
    Print(Answer(C));
  end;
  WaitFreed;
  S := Answer(Idle);
  Print('idle: [' + S + '] closed: ' + IntToStr(Idle.LastError));
  if not AOnEnd then
  begin
    S := Answer(C);
    Print('stopper: [' + S + '] closed: ' + IntToStr(C.LastError));
  end;
  C.Free;
  Idle.Free;
end;

procedure NewThread(AThread: TTCPThread);
begin
  Srv.Free;
  Srv := nil;
  Freed := True;
end;

procedure ServerEnded(Sender: TObject);
begin
  Ended := Ended + 1;
  Srv.Free;
  Srv := nil;
  Freed := True;
end;

// Serves handlers until the server is freed (or 5 s went).
procedure WaitFreedOnly;
var
  I: Integer;
begin
  I := 0;
  while not Freed and (I < 500) do
  begin
    TestProcessQueued(10);
    I := I + 1;
  end;
  TestProcessQueued(100);
end;

procedure Round2(const APort: string);
var
  C: TTCPBlockSocket;
begin
  Freed := False;
  Srv := TTCPSockServer.Create(True);
  Srv.Address := '127.0.0.1';
  Srv.Port := APort;
  Srv.OnNewTCPThread := @NewThread;
  Srv.Start;
  TestProcessQueued(300);
  C := Client(APort);
  WaitFreedOnly;
  Print('by OnNewTCPThread: freed ' + IntToStr(Ord(Freed)) + ', client closed: ' + IntToStr(Ord(Answer(C) = '')));
  C.Free;
end;

procedure Round3(const APort: string);
var
  Taker: TTCPBlockSocket;
begin
  Freed := False;
  Ended := 0;
  Taker := TTCPBlockSocket.Create;
  Taker.Bind('127.0.0.1', APort);
  Taker.Listen;
  Srv := TTCPSockServer.Create(True);
  Srv.Address := '127.0.0.1';
  Srv.Port := APort;
  Srv.OnTerminate := @ServerEnded;
  Srv.Start;
  WaitFreedOnly;
  Print('by its OnTerminate: freed ' + IntToStr(Ord(Freed)) + ', ended ' + IntToStr(Ended));
  Taker.Free;
end;

// The simple server freed by its own OnReciveData, which still answers
// after it (its status reports go nowhere then).
procedure SimpleServe(ASocket: TTCPBlockSocket);
var
  S: string;
begin
  S := ASocket.RecvString(300);
  Simple.Free;
  Simple := nil;
  Freed := True;
  ASocket.SendString('freed after ' + S + CRLF);
end;

procedure SimpleStatus(Sender: TObject; Reason: THookSocketReason; const Value: string);
begin
  if Simple = nil then
    Print('a report after the simple server went');
end;

procedure Round4(const APort: string);
var
  C: TTCPBlockSocket;
begin
  Freed := False;
  Simple := TSimpleTCPThread.Create(True);
  Simple.Address := '127.0.0.1';
  Simple.Port := APort;
  Simple.OnReciveData := @SimpleServe;
  Simple.OnStatus := @SimpleStatus;
  Simple.Start;
  TestProcessQueued(300);
  C := Client(APort);
  C.SendString('HELO' + CRLF);
  Print('simple: ' + Answer(C));
  WaitFreedOnly;
  Print('simple by OnReciveData: freed ' + IntToStr(Ord(Freed)) + ', client closed: ' + IntToStr(Ord(Answer(C) = '')));
  C.Free;
end;

begin
  Round1('$PORT', False);
  Round1('$SECOND', True);
  Round2('$THIRD');
  Round3('$FOURTH');
  Round4('$FIFTH');
end.
