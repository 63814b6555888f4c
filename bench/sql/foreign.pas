program foreign;
// The cost of a foreign SQLite file (benchconfig's DbName, Table): the
// table opened by a TZQuery that keeps its rows and walked to the end.
// Prints the milliseconds of the open, the resident memory it added
// (VmRSS, KB), the bytes the process read from files meanwhile (rchar of
// /proc/self/io: the reads of the file, one pass over it per file size)
// and the rows.
uses benchconfig;
var
  C: TZConnection;
  Q: TZQuery;
  Started: TDateTime;
  RssBefore, ReadBefore, n: Int64;

function Figure(const AFile, AName: string): Int64;
var
  L: TStringList;
  i: Integer;
  S: string;
begin
  Result := 0;
  L := TStringList.Create;
  L.LoadFromFile(AFile);
  for i := 0 to L.Count - 1 do
    if Pos(AName, L.Strings[i]) = 1 then
    begin
      S := Trim(Copy(L.Strings[i], Length(AName) + 1, 100));
      if Pos(' ', S) > 0 then S := Copy(S, 1, Pos(' ', S) - 1);
      Result := StrToInt64(S);
    end;
  L.Free;
end;

begin
  C := TZConnection.Create(nil);
  C.Protocol := 'sqlite-3';
  C.Database := DbName;
  C.Connect;
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'select * from ' + Table;
  RssBefore := Figure('/proc/self/status', 'VmRSS:');
  ReadBefore := Figure('/proc/self/io', 'rchar:');
  Started := Now;
  Q.Open;
  n := 0;
  while not Q.Eof do
  begin
    Inc(n);
    Q.Next;
  end;
  Print(IntToStr(Round((Now - Started) * 86400000)) + ' ' + IntToStr(Figure('/proc/self/status', 'VmRSS:') - RssBefore)
    + ' ' + IntToStr(Figure('/proc/self/io', 'rchar:') - ReadBefore) + ' ' + IntToStr(n));
  Q.Free;
  C.Free;
end.
