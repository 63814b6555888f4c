program recording;
// Recording the default input (the null device) into WAV files, heard on
// the output meanwhile or not; the test reads the files with sox.  The
// null device gives its silence as fast as it is read, so the recordings
// are kept short: each runs until its file holds samples (a loaded machine
// may take a while to give the first ones).
uses soundconfig, players;

// The size of a file being written, without reading it.
function FileBytes(const AFile: String): Int64;
var
  S: TFileStream;
begin
  Result := 0;
  if not FileExists(AFile) then Exit;
  S := TFileStream.Create(AFile, fmOpenRead or fmShareDenyNone);
  try
    Result := S.Size;
  finally
    S.Free;
  end;
end;

procedure UntilSamples(const AFile: String);
var
  I: Integer;
begin
  I := 0;
  repeat
    TestProcessQueued(30);
    I := I + 1;
  until (FileBytes(AFile) > 44) or (I > 300);
end;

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
  UntilSamples(Work + 'recorded.wav');
  Print('recording: ended ' + IntToStr(Ended));
  uos_Pause(0);
  uos_RePlay(0);
  uos_Stop(0);
  WaitForEnds(1);
  Report('stopped');
  // Heard while recorded.
  uos_Record(1, Work + 'heard.wav', True);
  UntilSamples(Work + 'heard.wav');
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
