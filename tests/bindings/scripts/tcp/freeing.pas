program freeing;
// A server freed by one of its own handlers while other connections are
// live: by the handler of a request (which still answers after it), and by
// the OnTerminate of a connection whose client went.  Free returns, the
// connection whose handler freed the server ends after it, and the others
// are closed.  Then a server freed by its own OnNewTCPThread, and by its
// own OnTerminate when its port is taken, and the simple server by its
// OnReciveData.  Then both servers freed by a status report raised on
// their own thread, inside a call of their listening socket (HR_Listen,
// HR_Accept) or of the simple server's connection (its HR_CanRead): Free
// returns at once, the port is free when it has, and a client accepted
// meanwhile is closed.  Then handlers that free what the server owns (the
// connection's socket, its thread, or make that thread free itself; the
// Sender of a connection's report or OnTerminate), and handlers that wait
// for the thread that waits for them: each is refused, the
// connection is closed, and Terminate, WaitFor and Free of the server
// return.  Last a ThreadList the script changed.  Each round has a port of
// its own.
const
  CRLF = ''#13#10;
var
  Srv: TTCPSockServer;
  Simple: TSimpleTCPThread;
  Freed, FreeOnEnd: Boolean;
  Ended: Integer;
  // The report that frees the server of a status round, and how many of
  // its kind go by first.
  FreeOn: THookSocketReason;
  FreeAfter: Integer;
  ReportValue: string;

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

// Frees the server of the round (whichever is running) on the FreeAfter-th
// report FreeOn past the first; the report's value is read after the
// server went.
procedure FreeOnStatus(Sender: TObject; Reason: THookSocketReason; const Value: string);
var
  GoneSrv: TTCPSockServer;
  GoneSimple: TSimpleTCPThread;
begin
  if Freed or (Reason <> FreeOn) then
    Exit;
  if FreeAfter > 0 then
  begin
    FreeAfter := FreeAfter - 1;
    Exit;
  end;
  GoneSrv := Srv;
  GoneSimple := Simple;
  Srv := nil;
  Simple := nil;
  if GoneSrv <> nil then
    GoneSrv.Free;
  if GoneSimple <> nil then
    GoneSimple.Free;
  Freed := True;
  ReportValue := '[' + Value + ']';
end;

// A status round: the server (simple or not) freed on the AAfter-th report
// AReason past the first.  A client connects when the server listens; the
// port is taken again at once after Free.
procedure StatusRound(const APort, AName: string; ASimple: Boolean; AReason: THookSocketReason; AAfter: Integer);
var
  C, Taker: TTCPBlockSocket;
  Closed: string;
begin
  Freed := False;
  FreeOn := AReason;
  FreeAfter := AAfter;
  ReportValue := '';
  if ASimple then
  begin
    Simple := TSimpleTCPThread.Create(True);
    Simple.Address := '127.0.0.1';
    Simple.Port := APort;
    Simple.OnReciveData := @SimpleServe;
    Simple.OnStatus := @FreeOnStatus;
    Simple.Start;
  end
  else
  begin
    Srv := TTCPSockServer.Create(True);
    Srv.Address := '127.0.0.1';
    Srv.Port := APort;
    Srv.OnReciveData := @Serve;
    Srv.OnStatus := @FreeOnStatus;
    Srv.Start;
  end;
  C := nil;
  if AReason <> HR_Listen then
  begin
    TestProcessQueued(300);
    C := Client(APort);
    C.SendString('HELO' + CRLF);
  end;
  WaitFreedOnly;
  Taker := TTCPBlockSocket.Create;
  Taker.Bind('127.0.0.1', APort);
  Taker.Listen;
  Closed := '-';
  if C <> nil then
    Closed := IntToStr(Ord(Answer(C) = ''));
  Print(AName + ': freed ' + IntToStr(Ord(Freed)) + ' ' + ReportValue + ', port free: ' +
    IntToStr(Ord(Taker.LastError = 0)) + ', client closed: ' + Closed);
  Taker.Free;
  if C <> nil then
    C.Free;
end;

// Frees (or makes free itself, or waits for) what the request line names;
// the refusal's message is printed.  The handler, the reports and OnTerminate of a
// connection all go through here.
procedure FreeNamed(const AWhat: string; ASocket: TTCPBlockSocket; AThread: TTCPThread);
begin
  try
    if AWhat = 'SOCKET' then ASocket.Free;
    if AWhat = 'THREAD' then AThread.Free;
    if AWhat = 'FREEONTERMINATE' then AThread.FreeOnTerminate := True;
    // A wait for the thread that waits for this handler.
    if (AWhat = 'WAITFOR') and (AThread <> nil) then AThread.WaitFor;
    if (AWhat = 'WAITFOR') and (AThread = nil) then Simple.WaitFor;
    Print(AWhat + ': freed');
  except
    on E: Exception do
      Print(AWhat + ': ' + E.Message);
  end;
end;

var
  // What the next report of a connection, or its OnTerminate, frees.
  FreeInReport: string;
  EndNote: string;

procedure ServeFreeing(ASocket: TTCPBlockSocket; AThread: TTCPThread);
var
  S: string;
begin
  S := ASocket.RecvString(300);
  if ASocket.LastError <> 0 then Exit;
  if (S = 'REPORT') or (S = 'END') then
  begin
    FreeInReport := S;
    ASocket.SendString('250 ' + S + CRLF);
    ASocket.CloseSocket;
    Exit;
  end;
  FreeNamed(S, ASocket, AThread);
  ASocket.SendString('250 ' + S + CRLF);
end;

procedure FreeSender(Sender: TObject; Reason: THookSocketReason; const Value: string);
begin
  if FreeInReport <> 'REPORT' then Exit;
  FreeInReport := '';
  try
    Sender.Free;
    Print('a report''s Sender: freed');
  except
    on E: Exception do
      Print('a report''s Sender: ' + E.Message);
  end;
end;

procedure FreeEnded(Sender: TObject);
begin
  if (FreeInReport <> 'END') or (Sender = Srv) then Exit;
  FreeInReport := '';
  // Printed by the round: the connection may end before its answer is read.
  try
    Sender.Free;
    EndNote := 'OnTerminate''s Sender: freed';
  except
    on E: Exception do
      EndNote := 'OnTerminate''s Sender: ' + E.Message;
  end;
end;

procedure EndServer;
begin
  if Srv <> nil then
  begin
    Srv.Terminate;
    Srv.WaitFor;
    Srv.Free;
    Srv := nil;
  end;
  if Simple <> nil then
  begin
    Simple.Terminate;
    Simple.WaitFor;
    Simple.Free;
    Simple := nil;
  end;
  Print('server freed');
end;

procedure Round5(const APort: string);
var
  C: TTCPBlockSocket;
  I: Integer;
  Lines: array[0..5] of string;
begin
  Lines[0] := 'SOCKET';
  Lines[1] := 'THREAD';
  Lines[2] := 'FREEONTERMINATE';
  Lines[3] := 'WAITFOR';
  Lines[4] := 'REPORT';
  Lines[5] := 'END';
  FreeInReport := '';
  Srv := TTCPSockServer.Create(True);
  Srv.Address := '127.0.0.1';
  Srv.Port := APort;
  Srv.OnReciveData := @ServeFreeing;
  Srv.OnStatus := @FreeSender;
  Srv.OnTerminate := @FreeEnded;
  Srv.Start;
  TestProcessQueued(300);
  for I := 0 to 5 do
  begin
    C := Client(APort);
    C.SendString(Lines[I] + CRLF);
    Print(Answer(C));
    // Its end, and OnTerminate.
    TestProcessQueued(200);
    if EndNote <> '' then Print(EndNote);
    EndNote := '';
    C.Free;
  end;
  TestProcessQueued(200);
  EndServer;
end;

// The simple server's handler frees its connection: catching the refusal
// it goes on serving; not catching it, the server's thread ends (as with
// any exception of its handler) and the server is still freed.
procedure SimpleFreeing(ASocket: TTCPBlockSocket);
var
  S: string;
begin
  S := ASocket.RecvString(300);
  if S = 'REPORT' then
  begin
    FreeInReport := S;
    ASocket.SendString('250 ' + S + CRLF);
    ASocket.CanRead(10);
    Exit;
  end;
  if S = 'UNCAUGHT' then
  begin
    ASocket.Free;
    Exit;
  end;
  FreeNamed(S, ASocket, nil);
  ASocket.SendString('250 ' + S + CRLF);
end;

procedure Round6(const APort: string);
var
  C: TTCPBlockSocket;
  I: Integer;
  Lines: array[0..3] of string;
begin
  Lines[0] := 'SOCKET';
  Lines[1] := 'WAITFOR';
  Lines[2] := 'REPORT';
  Lines[3] := 'UNCAUGHT';
  FreeInReport := '';
  Simple := TSimpleTCPThread.Create(True);
  Simple.Address := '127.0.0.1';
  Simple.Port := APort;
  Simple.OnReciveData := @SimpleFreeing;
  Simple.OnStatus := @FreeSender;
  Simple.Start;
  TestProcessQueued(300);
  for I := 0 to 3 do
  begin
    C := Client(APort);
    C.SendString(Lines[I] + CRLF);
    Print('[' + Answer(C) + ']');
    C.Free;
  end;
  TestProcessQueued(200);
  Print('the simple server''s thread ended: ' + IntToStr(Ord(Simple.Finished)));
  EndServer;
end;

// A script that changes ThreadList (adds an object that is no connection,
// adds a connection twice, deletes one): the server still frees the
// connections it made, each once, and nothing else.
procedure Round7(const APort: string);
var
  C1, C2: TTCPBlockSocket;
  L: TStringList;
  I: Integer;
begin
  Srv := TTCPSockServer.Create(True);
  Srv.Address := '127.0.0.1';
  Srv.Port := APort;
  Srv.OnReciveData := @Serve;
  Srv.Start;
  TestProcessQueued(300);
  C1 := Client(APort);
  C2 := Client(APort);
  I := 0;
  while (Srv.ThreadList.Count < 2) and (I < 500) do
  begin
    TestProcessQueued(10);
    I := I + 1;
  end;
  L := TStringList.Create;
  Srv.ThreadList.Add(L);
  Srv.ThreadList.Add(Srv.ThreadList.Items[0]);
  Srv.ThreadList.Delete(1);
  Print('listed ' + IntToStr(Srv.ThreadList.Count));
  EndServer;
  Print('the list''s stranger kept: ' + L.ClassName + ', clients closed: ' + IntToStr(Ord(Answer(C1) = '')) +
    IntToStr(Ord(Answer(C2) = '')));
  L.Free;
  C1.Free;
  C2.Free;
end;

begin
  Round1('$PORT', False);
  Round1('$SECOND', True);
  Round2('$THIRD');
  Round3('$FOURTH');
  Round4('$FIFTH');
  StatusRound('$SIXTH', 'simple on HR_Listen', True, HR_Listen, 0);
  StatusRound('$SEVENTH', 'simple on HR_Accept', True, HR_Accept, 0);
  StatusRound('$EIGHTH', 'simple on its connection''s HR_CanRead', True, HR_CanRead, 1);
  StatusRound('$NINTH', 'server on HR_Listen', False, HR_Listen, 0);
  StatusRound('$TENTH', 'server on HR_Accept', False, HR_Accept, 0);
  Round5('$P11');
  Round6('$P12');
  Round7('$P13');
end.
