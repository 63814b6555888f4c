program failures;
// What cannot be played: each run still begins and ends, nothing crashes,
// and the players go on serving.
uses soundconfig;
var
  Begun, Ended: Integer;

procedure OnBegin;
begin
  Begun := Begun + 1;
end;

procedure OnEnd;
begin
  Ended := Ended + 1;
end;

procedure Failing;
begin
  Ended := Ended + 1;
  RaiseException('failed in the end procedure');
end;

procedure WaitForEnds(AEnded: Integer);
var
  I: Integer;
begin
  I := 0;
  while (Ended < AEnded) and (I < 2000) do
  begin
    TestProcessQueued(10);
    I := I + 1;
  end;
end;

procedure Play(const What, Path: String);
begin
  Begun := 0;
  Ended := 0;
  uos_PlayEx(0, Path, @OnBegin, @OnEnd);
  WaitForEnds(1);
  TestProcessQueued(50);
  Print(What + ': begun ' + IntToStr(Begun) + ', ended ' + IntToStr(Ended));
end;

var
  P: Pointer;
begin
  // Nothing plays before the libraries are loaded.
  try
    uos_Play(0, Media + 'short.wav');
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  uos_Stop(0);
  uos_Pause(0);
  uos_RePlay(0);
  Print(uos_LoadLib);

  Play('missing file', Media + 'missing.wav');
  Play('not audio', Media + 'notaudio.wav');
  Play('truncated mp3', Media + 'truncated.mp3');
  Play('empty name', '');
  // "https:" is no stream address: a file of that name (there is none).
  Play('https', HttpsURL);
  Play('refused connection', 'http://127.0.0.1:1/short.wav');
  Play('missing on the server', HttpURL + 'missing.mp3');
  Play('text from the server', HttpURL + 'notaudio.wav');

  // A server that never answers: the player waits until it is stopped.
  Begun := 0;
  Ended := 0;
  uos_PlayEx(5, SilentURL, @OnBegin, @OnEnd);
  TestProcessQueued(300);
  Print('silent server: ended ' + IntToStr(Ended));
  uos_Stop(5);
  WaitForEnds(1);
  Print('silent server stopped: begun ' + IntToStr(Begun) + ', ended ' + IntToStr(Ended));

  // Procedure arguments that are no procedures.
  try
    uos_PlayEx(0, Media + 'short.wav', 12345, 0);
  except
    on E: Exception do Print(E.ClassName);
  end;
  try
    uos_PlayEx(0, Media + 'short.wav', 0, 'OnEnd');
  except
    on E: Exception do Print(E.ClassName);
  end;
  // A variable holding a procedure's address serves like the address.
  P := @OnEnd;
  Ended := 0;
  uos_PlayEx(0, Media + 'short.wav', nil, P);
  WaitForEnds(1);
  Print('through a variable: ended ' + IntToStr(Ended));

  // An exception of a procedure goes to the application-wide handler (the
  // test finds it on standard error); the script goes on.
  Ended := 0;
  uos_PlayEx(0, Media + 'short.wav', nil, @Failing);
  WaitForEnds(1);
  Print('failing end procedure: ended ' + IntToStr(Ended));

  Play('still playing', Media + 'short.mp3');
end.
