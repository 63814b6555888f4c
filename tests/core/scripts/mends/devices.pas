// vprun:
program devices;
// Writing to a device or a pipe: the platform opens it for writing and
// writes, with nothing to cut short first.
var L: TStringList; F: TFileStream; S: string;
begin
  L := TStringList.Create;
  L.Add('a line to the null device');
  L.SaveToFile('/dev/null');
  Print('saved to /dev/null');
  F := TFileStream.Create('/dev/null', fmCreate);
  S := 'bytes';
  Print(F.Write(S, 5));
  F.Free;
  L.SaveToFile('list.txt');
  Print(CopyFile('list.txt', '/dev/null', False));
  L.Clear;
  L.Add('a line to standard error');
  L.SaveToFile('/dev/stderr');
  L.Free;
end.
