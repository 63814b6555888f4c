program recording;
// Recording the default input (the null device) into WAV files, heard on
// the output meanwhile or not; the test reads the files with sox.  The
// null device gives its silence as fast as it is read, so the recordings
// are kept short.
uses soundconfig, players;

// The file is complete when the end procedure runs: its RIFF header
// counts every byte after the first eight.
procedure Recorded;
var
  S: String;
begin
  Ended := Ended + 1;
  S := TestFileText(Work + 'recorded.wav');
  Print(Length(S) > 44);
  Print(Ord(S[5]) + Ord(S[6]) * 256 + Ord(S[7]) * 65536 + Ord(S[8]) * 16777216 = Length(S) - 8);
end;

begin
  Print(uos_LoadLib);
  uos_RecordEx(0, Work + 'recorded.wav', False, @OnBegin, @Recorded);
  TestProcessQueued(30);
  Print('recording: ended ' + IntToStr(Ended));
  uos_Pause(0);
  uos_RePlay(0);
  uos_Stop(0);
  WaitForEnds(1);
  Report('stopped');
  // Heard while recorded.
  uos_Record(1, Work + 'heard.wav', True);
  TestProcessQueued(30);
  uos_Stop(1);
  // A file that cannot be made: the run ends when it is stopped.
  uos_RecordEx(2, Work + 'no/such/folder.wav', False, nil, @OnEnd);
  TestProcessQueued(100);
  uos_Stop(2);
  WaitForEnds(1);
  Report('unwritable');
  // Unloading frees the players; the file that could be made stays.
  uos_unloadlib;
  Print(FileExists(Work + 'recorded.wav'));
  Print(FileExists(Work + 'no/such/folder.wav'));
end.
