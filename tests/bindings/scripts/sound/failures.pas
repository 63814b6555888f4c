program failures;
// What cannot be played: each run still begins and ends, nothing crashes,
// and the players go on serving.
uses soundconfig, players;

procedure Unload;
begin
  Print('unloading in an end procedure');
  uos_unloadlib;
end;

procedure Failing;
begin
  Ended := Ended + 1;
  RaiseException('failed in the end procedure');
end;

var
  P: Pointer;
  Tiny: Double;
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
  // Loading them (SoundTouch is built for fast arithmetic) leaves the
  // script's arithmetic as it was: numbers below the normal range stay.
  Tiny := 4.9406564584124654E-324;
  Print(FloatToStr(Tiny * 3));

  PlayAndReport('missing file', Media + 'missing.wav');
  PlayAndReport('not audio', Media + 'notaudio.wav');
  PlayAndReport('truncated mp3', Media + 'truncated.mp3');
  PlayAndReport('empty name', '');
  // "https:" is no stream address: a file of that name (there is none).
  PlayAndReport('https', HttpsURL);
  PlayAndReport('refused connection', 'http://127.0.0.1:1/short.wav');
  PlayAndReport('missing on the server', HttpURL + 'missing.mp3');
  PlayAndReport('text from the server', HttpURL + 'notaudio.wav');

  // A server that never answers: the player waits until it is stopped.
  uos_PlayEx(5, SilentURL, @OnBegin, @OnEnd);
  TestProcessQueued(300);
  Print('silent server: ended ' + IntToStr(Ended));
  uos_Stop(5);
  WaitForEnds(1);
  Report('silent server stopped');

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
  uos_PlayEx(0, Media + 'short.wav', nil, P);
  WaitForEnds(1);
  Report('through a variable');

  // An exception of a procedure goes to the application-wide handler (the
  // test finds it on standard error); the script goes on.
  uos_PlayEx(0, Media + 'short.wav', nil, @Failing);
  WaitForEnds(1);
  Report('failing end procedure');

  PlayAndReport('still playing', Media + 'short.mp3');

  // An end procedure that unloads the libraries while a start frees the
  // player that queued it: the start is refused, nothing crashes.
  uos_PlayEx(7, Media + 'long.mp3', nil, @Unload);
  uos_PlayEx(7, Media + 'short.wav', nil, nil);
  Sleep(300);
  try
    uos_PlayEx(8, Media + 'short.wav', nil, nil);
  except
    on E: Exception do Print(E.ClassName);
  end;
  Print(uos_LoadLib);
  PlayAndReport('loaded again', Media + 'short.mp3');
end.
