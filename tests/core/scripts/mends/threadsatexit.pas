// vprun: repeat=50
program threadsatexit;
// Threads still running when the program ends are ended and waited for:
// a worker firing a synchronised event per number and a TCP server with
// its listening thread, both left running.
var T: TSumThread; Server: TTCPSockServer; Count: Integer;
procedure Number(Sender: TObject);
begin
  Count := Count + 1;
end;
begin
  T := TSumThread.Create(100000000);
  T.OnNumber := @Number;
  T.Start;
  Server := TTCPSockServer.Create(True);
  Server.Address := '127.0.0.1';
  Server.Port := '0';
  Server.Start;
  Sleep(10);
  Print('started');
end.
