unit players;
// What the sound scripts share: counters of the begin and end procedures
// that players run, the wait for them, and their report.
interface

var
  Begun, Ended, Others: Integer;
  // Set when a procedure ran on another thread than the main one.
  OffMain: Boolean;

procedure OnBegin;
procedure OnEnd;
// The end procedure of a player whose end is counted apart.
procedure OnOtherEnd;
// Runs the queued procedures until AEnded end procedures have run (at
// most 20 seconds).
procedure WaitForEnds(AEnded: Integer);
// Prints the counts and clears them.
procedure Report(const What: String);
// Plays APath on player 0 with both procedures and reports when it ended.
procedure PlayAndReport(const What, APath: String);

implementation

procedure CheckThread;
begin
  if not TThread.CurrentThread.ExternalThread then OffMain := True;
end;

procedure OnBegin;
begin
  Begun := Begun + 1;
  CheckThread;
end;

procedure OnEnd;
begin
  Ended := Ended + 1;
  CheckThread;
end;

procedure OnOtherEnd;
begin
  Others := Others + 1;
  CheckThread;
end;

procedure WaitForEnds(AEnded: Integer);
var
  I: Integer;
begin
  I := 0;
  while (Ended + Others < AEnded) and (I < 2000) do
  begin
    TestProcessQueued(10);
    I := I + 1;
  end;
end;

procedure Report(const What: String);
var
  S: String;
begin
  S := What + ': begun ' + IntToStr(Begun) + ', ended ' + IntToStr(Ended);
  if Others > 0 then S := S + ', others ' + IntToStr(Others);
  Print(S);
  Begun := 0;
  Ended := 0;
  Others := 0;
end;

procedure PlayAndReport(const What, APath: String);
begin
  uos_PlayEx(0, APath, @OnBegin, @OnEnd);
  WaitForEnds(1);
  TestProcessQueued(50);
  Report(What);
end;

end.
