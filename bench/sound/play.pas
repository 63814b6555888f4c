program play;
// Plays the sound file named by the environment variable SOUND on the
// default device (a null device: as fast as it is decoded) and waits for
// its end procedure.
var
  Ended: Boolean;

procedure OnEnd;
begin
  Ended := True;
end;

begin
  if uos_LoadLib < 0 then
  begin
    Print('cannot load the sound libraries');
    Exit;
  end;
  if GetEnvironmentVariable('SOUND') = '' then Exit;
  uos_PlayEx(0, GetEnvironmentVariable('SOUND'), 0, @OnEnd);
  while not Ended do
    TestProcessQueued(5);
end.
