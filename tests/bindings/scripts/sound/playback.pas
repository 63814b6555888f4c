program playback;
// Sounds played on the null device: the begin and end procedures run once
// each per playback, on the main thread; pause holds a player, replay goes
// on, stop ends it; a new start on an index ends the player it had.
uses soundconfig, players;
var
  I: Integer;
begin
  Print(uos_LoadLib >= 0);
  // Loading again changes nothing.
  Print(uos_LoadLib);
  Print(uos_GetVersion > 0);

  PlayAndReport('wav', Media + 'short.wav');
  PlayAndReport('mp3', Media + 'short.mp3');
  PlayAndReport('mp3 over http', HttpURL + 'short.mp3');
  PlayAndReport('wav over http', HttpURL + 'short.wav');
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
  PlayAndReport('loaded again', Media + 'short.wav');
end.
