// vprun:
program inivalues;
// INI files as the platform reads them: an empty name is never found, a
// line without a key shows as itself (an entry without a name as its
// value), and a value written with blanks reads back trimmed, in the same
// run as after reopening (the file keeps the blanks).
var I: TIniFile; L: TStringList;
begin
  L := TStringList.Create;
  L.Text := '[Sec]' + #10 + 'a=1' + #10 + 'noline' + #10 + '  b =  spaced  ' + #10 + '=v' + #10;
  L.SaveToFile('t.ini');
  I := TIniFile.Create('t.ini');
  Print('[' + I.ReadString('Sec', '', 'default') + ']');
  Print('[' + I.ReadString('Sec', 'b', 'default') + ']');
  Print(I.ValueExists('Sec', ''));
  L.Clear;
  I.ReadSectionValues('Sec', L);
  Print(L.CommaText);
  I.WriteString('Sec', 'c', '  with blanks  ');
  Print('[' + I.ReadString('Sec', 'c', 'default') + ']');
  L.Clear;
  I.ReadSectionValues('Sec', L);
  Print(L.CommaText);
  I.Free;
  I := TIniFile.Create('t.ini');
  Print('[' + I.ReadString('Sec', 'c', 'default') + ']');
  I.Free;
  L.LoadFromFile('t.ini');
  Print(L.CommaText);
  L.Free;
end.
