{ Streams step by step: memory, string and file streams, the share locks of
  file modes, and how string lists load and save text (byte order marks).
  Run in an empty folder; one line per step: step, a tab, "=>", a tab, the
  result.  Bytes print as hex pairs, errors as class and message. }
{$mode delphi}
program streams;
uses SysUtils, Classes;

procedure Say(const AStep, AResult: string);
begin
  writeln(AStep, #9'=>'#9, AResult);
end;

function Error(E: Exception): string;
begin
  Result := E.ClassName + ': ' + E.Message;
end;

function Hex(S: TStream): string;
var p: Int64; b: Byte;
begin
  Result := '';
  p := S.Position;
  S.Position := 0;
  while S.Read(b, 1) = 1 do
  begin
    if Result <> '' then Result := Result + ' ';
    Result := Result + IntToHex(b, 2);
  end;
  S.Position := p;
end;

function FileHex(const AName: string): string;
var f: TFileStream;
begin
  f := TFileStream.Create(AName, fmOpenRead or fmShareDenyNone);
  Result := Hex(f);
  f.Free;
end;

procedure WriteFile(const AName, AData: string);
var f: TFileStream;
begin
  f := TFileStream.Create(AName, fmCreate);
  if AData <> '' then f.WriteBuffer(AData[1], Length(AData));
  f.Free;
end;

function Lines(L: TStrings): string;
var i, j: Integer;
begin
  Result := IntToStr(L.Count);
  for i := 0 to L.Count - 1 do
  begin
    Result := Result + ' [';
    for j := 1 to Length(L[i]) do Result := Result + IntToHex(Ord(L[i][j]), 2);
    Result := Result + ']';
  end;
end;

const
  ModeNames: array[0..2] of string = ('read', 'write', 'readwrite');
  Modes: array[0..2] of Word = (fmOpenRead, fmOpenWrite, fmOpenReadWrite);
  { fmShareDenyRead is left out: the platform refuses it with a stale error }
  ShareNames: array[0..3] of string = ('compat', 'exclusive', 'denywrite', 'denynone');
  Shares: array[0..3] of Word = (fmShareCompat, fmShareExclusive, fmShareDenyWrite, fmShareDenyNone);

function TryOpen(const AName: string; AMode: Word): string;
var f: TFileStream;
begin
  try
    f := TFileStream.Create(AName, AMode);
    Result := 'ok size ' + IntToStr(f.Size);
    f.Free;
  except
    on E: Exception do Result := Error(E);
  end;
end;

var
  m, n: TMemoryStream;
  ss: TStringStream;
  f, g: TFileStream;
  L: TStringList;
  b: Byte;
  i, j: Integer;
  big: Int64;
  s: string;
begin
  { memory stream: strings and integers }
  m := TMemoryStream.Create;
  m.WriteAnsiString('abc');
  m.WriteAnsiString('');
  Say('writeansistring', Hex(m));
  m.Position := 0;
  s := m.ReadAnsiString;
  Say('readansistring', s + ' ' + IntToStr(m.Position));
  s := m.ReadAnsiString;
  Say('readansistring empty', '[' + s + '] ' + IntToStr(m.Position));
  try m.ReadAnsiString; except on E: Exception do Say('readansistring at end', Error(E)); end;
  m.Clear;
  m.WriteDWord(10);
  m.WriteByte(65);
  m.Position := 0;
  try m.ReadAnsiString; except on E: Exception do Say('readansistring short', Error(E)); end;
  m.Clear;
  m.WriteByte(1);
  m.WriteWord($0203);
  m.WriteDWord($04050607);
  m.WriteQWord($08090A0B0C0D0E0F);
  Say('write integers', Hex(m));
  m.Position := 0;
  s := IntToStr(m.ReadByte);
  s := s + ' ' + IntToStr(m.ReadWord);
  s := s + ' ' + IntToStr(m.ReadDWord);
  s := s + ' ' + IntToStr(m.ReadQWord);
  Say('read integers', s);
  try m.ReadByte; except on E: Exception do Say('readbyte at end', Error(E)); end;
  m.Position := m.Size - 1;
  try m.ReadWord; except on E: Exception do Say('readword short', Error(E)); end;
  Say('position after short read', IntToStr(m.Position));
  { memory stream: positions and size }
  Say('seek end+5', IntToStr(m.Seek(5, soEnd)) + ' size ' + IntToStr(m.Size));
  Say('read past end', IntToStr(m.Read(b, 1)));
  m.WriteByte($FF);
  Say('write past end', IntToStr(m.Size) + ': ' + Hex(m));
  Say('seek -1', IntToStr(m.Seek(-1, soBeginning)) + ' position ' + IntToStr(m.Position));
  Say('read before start', IntToStr(m.Read(b, 1)));
  Say('seek current -3', IntToStr(m.Seek(-3, soCurrent)));
  Say('seek word origins', IntToStr(m.Seek(2, soFromBeginning)) + ' ' + IntToStr(m.Seek(1, soFromCurrent)) +
    ' ' + IntToStr(m.Seek(-1, soFromEnd)));
  m.Position := 10;
  m.Size := 4;
  Say('setsize smaller', 'position ' + IntToStr(m.Position) + ' size ' + IntToStr(m.Size));
  m.Size := 8;
  Say('setsize larger', 'position ' + IntToStr(m.Position) + ' size ' + IntToStr(m.Size) + ': ' + Hex(m));
  { CopyFrom }
  n := TMemoryStream.Create;
  m.Clear;
  m.WriteAnsiString('hello');
  m.Position := 5;
  Say('copyfrom 0', IntToStr(n.CopyFrom(m, 0)) + ' source at ' + IntToStr(m.Position) + ': ' + Hex(n));
  n.Clear;
  m.Position := 5;
  Say('copyfrom 3', IntToStr(n.CopyFrom(m, 3)) + ' source at ' + IntToStr(m.Position) + ': ' + Hex(n));
  n.Clear;
  m.Position := 5;
  try n.CopyFrom(m, 10); except on E: Exception do Say('copyfrom too many', Error(E)); end;
  Say('after failed copyfrom', IntToStr(n.Size) + ' source at ' + IntToStr(m.Position));
  m.Position := 5;
  Say('copyfrom -1', IntToStr(n.CopyFrom(m, -1)) + ' size ' + IntToStr(n.Size));
  { memory stream to and from streams }
  m.Position := 3;
  n.Clear;
  n.WriteByte(7);
  m.SaveToStream(n);
  Say('savetostream', Hex(n) + ' positions ' + IntToStr(m.Position) + ' ' + IntToStr(n.Position));
  n.Position := 2;
  m.LoadFromStream(n);
  Say('loadfromstream', Hex(m) + ' positions ' + IntToStr(m.Position) + ' ' + IntToStr(n.Position));
  m.SaveToFile('mem.bin');
  Say('savetofile', FileHex('mem.bin'));
  m.Clear;
  Say('clear', IntToStr(m.Size) + ' ' + IntToStr(m.Position));
  m.LoadFromFile('mem.bin');
  Say('loadfromfile', Hex(m) + ' position ' + IntToStr(m.Position));
  try m.LoadFromFile('missing.bin'); except on E: Exception do Say('loadfromfile missing', Error(E)); end;
  n.Free;
  m.Free;
  { string stream }
  ss := TStringStream.Create('hello');
  Say('stringstream create', IntToStr(ss.Position) + ' ' + IntToStr(ss.Size) + ' ' + ss.DataString);
  s := ss.ReadString(3);
  Say('readstring', s + ' ' + IntToStr(ss.Position));
  s := ss.ReadString(10);
  Say('readstring past end', '[' + s + '] ' + IntToStr(ss.Position));
  ss.Position := 1;
  ss.WriteString('EY');
  Say('writestring', ss.DataString + ' ' + IntToStr(ss.Position));
  ss.Position := 4;
  ss.WriteString('XYZ');
  Say('writestring extends', ss.DataString + ' ' + IntToStr(ss.Size));
  ss.Seek(2, soEnd);
  ss.WriteString('!');
  Say('writestring after gap', Hex(ss));
  ss.Size := 3;
  Say('stringstream setsize', ss.DataString + ' ' + IntToStr(ss.Position));
  ss.Free;
  ss := TStringStream.Create('');
  ss.WriteString('я');
  Say('stringstream utf-8', IntToStr(ss.Size) + ' ' + ss.DataString);
  ss.Free;
  { file streams }
  f := TFileStream.Create('a.bin', fmCreate);
  f.WriteAnsiString('abcdef');
  f.Position := 0;
  Say('create reads too', IntToStr(f.Read(b, 1)) + ' ' + IntToStr(b) + ' name ' + f.FileName);
  f.Free;
  Say('reopen', TryOpen('a.bin', fmOpenRead));
  f := TFileStream.Create('a.bin', fmOpenRead);
  Say('write on read-only', IntToStr(f.Write(b, 1)));
  try f.WriteBuffer(b, 1); except on E: Exception do Say('writebuffer on read-only', Error(E)); end;
  try f.Size := 2; except on E: Exception do Say('setsize on read-only', Error(E)); end;
  f.Free;
  f := TFileStream.Create('a.bin', fmOpenWrite);
  Say('openwrite keeps data', IntToStr(f.Size) + ' read ' + IntToStr(f.Read(b, 1)));
  f.WriteByte(9);
  f.Free;
  Say('after openwrite', FileHex('a.bin'));
  f := TFileStream.Create('a.bin', fmOpenReadWrite);
  Say('file seek -1', IntToStr(f.Seek(-1, soBeginning)) + ' position ' + IntToStr(f.Position));
  Say('file seek end+3', IntToStr(f.Seek(3, soEnd)) + ' size ' + IntToStr(f.Size));
  f.WriteByte(1);
  Say('file write after gap', IntToStr(f.Size) + ': ' + Hex(f));
  f.Size := 4;
  Say('file setsize 4', IntToStr(f.Size) + ' position ' + IntToStr(f.Position));
  f.Size := 6;
  Say('file setsize 6', IntToStr(f.Size) + ' position ' + IntToStr(f.Position) + ': ' + Hex(f));
  big := Int64(5) * 1024 * 1024 * 1024;
  Say('file seek 5G', IntToStr(f.Seek(big, soBeginning)));
  f.WriteByte(7);
  Say('file size 5G', IntToStr(f.Size));
  f.Position := big;
  Say('file read 5G', IntToStr(f.ReadByte) + ' position ' + IntToStr(f.Position));
  f.Size := 0;
  f.Free;
  WriteFile('a.bin', 'xyz');
  f := TFileStream.Create('a.bin', fmCreate);
  Say('create truncates', IntToStr(f.Size));
  f.Free;
  { file errors }
  Say('open missing', TryOpen('missing.bin', fmOpenRead));
  Say('open missing readwrite', TryOpen('missing.bin', fmOpenReadWrite));
  Say('create in missing folder', TryOpen('nodir/x.bin', fmCreate));
  Say('open in missing folder', TryOpen('nodir/x.bin', fmOpenRead));
  Say('open empty name', TryOpen('', fmOpenRead));
  Say('create empty name', TryOpen('', fmCreate));
  Say('open folder', TryOpen('.', fmOpenRead));
  Say('open folder readwrite', TryOpen('.', fmOpenReadWrite));
  Say('create folder', TryOpen('.', fmCreate));
  f := TFileStream.Create('a.bin', fmCreate or fmShareExclusive);
  Say('create with share flag', IntToStr(f.Size));
  f.Free;
  Say('create with share flag in missing folder', TryOpen('nodir/x.bin', fmCreate or fmShareDenyWrite));
  { share locks: what each mode takes, seen from a holder of a shared lock
    (read + deny write) and of an exclusive one (read + exclusive) }
  for i := 0 to 2 do
    for j := 0 to 3 do
    begin
      f := TFileStream.Create('a.bin', fmOpenRead or fmShareDenyWrite);
      s := TryOpen('a.bin', Modes[i] or Shares[j]);
      f.Free;
      f := TFileStream.Create('a.bin', fmOpenRead or fmShareExclusive);
      s := s + ' / ' + TryOpen('a.bin', Modes[i] or Shares[j]);
      f.Free;
      Say('share ' + ModeNames[i] + ' ' + ShareNames[j], s);
    end;
  for j := 0 to 3 do
  begin
    WriteFile('a.bin', 'k');
    f := TFileStream.Create('a.bin', fmOpenRead or fmShareDenyWrite);
    s := TryOpen('a.bin', fmCreate or Shares[j]);
    f.Free;
    WriteFile('a.bin', 'k');
    f := TFileStream.Create('a.bin', fmOpenRead or fmShareExclusive);
    s := s + ' / ' + TryOpen('a.bin', fmCreate or Shares[j]);
    f.Free;
    Say('share create ' + ShareNames[j], s + ' / left ' + FileHex('a.bin'));
  end;
  f := TFileStream.Create('a.bin', fmOpenRead);
  Say('two plain opens', TryOpen('a.bin', fmOpenRead));
  f.Free;
  { string lists and files }
  L := TStringList.Create;
  f := TFileStream.Create('a.bin', fmOpenRead);
  try L.LoadFromFile('a.bin'); Say('loadfromfile while open', 'ok'); except on E: Exception do Say('loadfromfile while open', Error(E)); end;
  f.Free;
  f := TFileStream.Create('a.bin', fmOpenRead or fmShareDenyWrite);
  try L.LoadFromFile('a.bin'); Say('loadfromfile while shared', 'ok'); except on E: Exception do Say('loadfromfile while shared', Error(E)); end;
  f.Free;
  m := TMemoryStream.Create;
  m.WriteAnsiString('xyz');
  L.Add('p');
  L.Add('q');
  m.Position := 2;
  L.SaveToStream(m);
  Say('savetostream at position', Hex(m) + ' position ' + IntToStr(m.Position));
  m.Position := 4;
  L.LoadFromStream(m);
  Say('loadfromstream from position', Lines(L) + ' position ' + IntToStr(m.Position));
  m.Free;
  WriteFile('t.txt', #$EF#$BB#$BF'a'#13#10'b'#10);
  L.LoadFromFile('t.txt');
  Say('load utf-8 bom', Lines(L) + ' bom ' + BoolToStr(L.WriteBOM, True));
  L.SaveToFile('u.txt');
  Say('save after utf-8 bom', FileHex('u.txt'));
  L.WriteBOM := False;
  L.SaveToFile('u.txt');
  Say('save without bom', FileHex('u.txt'));
  WriteFile('t.txt', #$FF#$FE'a'#0#10#0'b'#0);
  L.LoadFromFile('t.txt');
  Say('load utf-16le bom', Lines(L) + ' bom ' + BoolToStr(L.WriteBOM, True));
  L.SaveToFile('u.txt');
  Say('save after utf-16le', FileHex('u.txt'));
  WriteFile('t.txt', #$FE#$FF#0'a'#0#10#0'b');
  L.LoadFromFile('t.txt');
  Say('load utf-16be bom', Lines(L) + ' bom ' + BoolToStr(L.WriteBOM, True));
  L.SaveToFile('u.txt');
  Say('save after utf-16be', FileHex('u.txt'));
  WriteFile('t.txt', 'a'#13#10'b');
  L.LoadFromFile('t.txt');
  Say('load plain', Lines(L) + ' bom ' + BoolToStr(L.WriteBOM, True));
  L.Free;
  L := TStringList.Create;
  L.Add('я');
  L.WriteBOM := True;
  L.SaveToFile('u.txt');
  Say('save fresh list with writebom', FileHex('u.txt'));
  WriteFile('t.txt', '');
  L.LoadFromFile('t.txt');
  Say('load empty', Lines(L));
  WriteFile('t.txt', #$EF#$BB#$BF'x'#$EF#$BB#$BF'y'#$C3#$28);
  L.LoadFromFile('t.txt');
  Say('load inner bom and bad bytes', Lines(L));
  try L.LoadFromFile('missing.txt'); except on E: Exception do Say('strings loadfromfile missing', Error(E)); end;
  try L.SaveToFile('nodir/x.txt'); except on E: Exception do Say('strings savetofile missing folder', Error(E)); end;
  L.Free;
  DeleteFile('a.bin');
  DeleteFile('mem.bin');
  DeleteFile('t.txt');
  DeleteFile('u.txt');
end.
