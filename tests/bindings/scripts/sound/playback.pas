program playback;
// Sounds played on the null device: the begin and end procedures run once
// each per playback, on the main thread; pause holds a player, replay goes
// on, stop ends it; a new start on an index ends the player it had.
uses soundconfig;
var
  Begun, Ended, Others: Integer;
  OffMain: Boolean;

procedure OnBegin;
begin
  Begun := Begun + 1;
  if not TThread.CurrentThread.ExternalThread then OffMain := True;
end;

procedure OnEnd;
begin
  Ended := Ended + 1;
  if not TThread.CurrentThread.ExternalThread then OffMain := True;
end;

procedure OnOtherEnd;
begin
  Others := Others + 1;
end;

// Runs the queued procedures until AEnded end procedures have run (at most
// 20 seconds).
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
begin
  Print(What + ': begun ' + IntToStr(Begun) + ', ended ' + IntToStr(Ended) + ', others ' + IntToStr(Others));
  Begun := 0;
  Ended := 0;
  Others := 0;
end;

var
  I: Integer;
begin
  Print(uos_LoadLib >= 0);
  // Loading again changes nothing.
  Print(uos_LoadLib);
  Print(uos_GetVersion > 0);

  uos_PlayEx(0, Media + 'short.wav', @OnBegin, @OnEnd);
  WaitForEnds(1);
  Report('wav');
  uos_PlayEx(0, Media + 'short.mp3', @OnBegin, @OnEnd);
  WaitForEnds(1);
  Report('mp3');
  uos_PlayEx(0, HttpURL + 'short.mp3', @OnBegin, @OnEnd);
  WaitForEnds(1);
  Report('mp3 over http');
  uos_PlayEx(0, HttpURL + 'short.wav', @OnBegin, @OnEnd);
  WaitForEnds(1);
  Report('wav over http');
  // Without procedures: none is run.
  uos_Play(0, Media + 'short.mp3');
  uos_PlayEx(1, Media + 'short.wav', 0, @OnEnd);
  WaitForEnds(1);
  TestProcessQueued(100);
  Report('no begin procedure');

  // Pause, replay, stop.
  uos_PlayEx(2, Media + 'long.mp3', @OnBegin, @OnEnd);
  uos_Pause(2);
  TestProcessQueued(300);
  Report('paused');
  uos_RePlay(2);
  uos_Pause(2);
  uos_RePlay(2);
  uos_Stop(2);
  WaitForEnds(1);
  TestProcessQueued(100);
  Report('replayed and stopped');
  // Replayed to its end.
  uos_PlayEx(2, Media + 'long.mp3', nil, @OnEnd);
  uos_Pause(2);
  uos_RePlay(2);
  WaitForEnds(1);
  Report('replayed to the end');
  // Indexes without a player, a player that ended: nothing happens.
  uos_Pause(99);
  uos_RePlay(99);
  uos_Stop(99);
  uos_Stop(2);
  uos_RePlay(2);
  TestProcessQueued(50);
  Report('no player');

  // A second start on an index ends the first player (held by a pause, so
  // only that can end it).
  uos_PlayEx(3, Media + 'long.mp3', nil, @OnOtherEnd);
  uos_Pause(3);
  uos_PlayEx(3, Media + 'short.wav', @OnBegin, @OnEnd);
  WaitForEnds(2);
  TestProcessQueued(100);
  Report('second start');

  // Twenty players at once.
  for I := 10 to 29 do
    if I mod 2 = 1 then
      uos_PlayEx(I, Media + 'short.mp3', @OnBegin, @OnEnd)
    else
      uos_PlayEx(I, Media + 'short.wav', @OnBegin, @OnEnd);
  WaitForEnds(20);
  TestProcessQueued(100);
  Report('twenty players');
  Print(OffMain);

  // Unloading stops what still plays and runs its end procedure.
  uos_PlayEx(4, Media + 'long.mp3', nil, @OnEnd);
  uos_Pause(4);
  uos_unloadlib;
  TestProcessQueued(100);
  Report('unloaded');
  // Loaded again, it plays again.
  Print(uos_LoadLib);
  uos_PlayEx(0, Media + 'short.wav', @OnBegin, @OnEnd);
  WaitForEnds(1);
  Report('loaded again');
end.
