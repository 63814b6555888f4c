// vprun:
program stderrors;
// Errors out of library code reach try..except as the platform's classes,
// and a size no memory holds fails at once.
var S: string; I: TIniFile;
begin
  try
    S := StringOfChar('x', 100000000000);
    Print(Length(S));
  except
    on E: Exception do Print('StringOfChar: ' + E.ClassName + ': ' + E.Message);
  end;
  try
    SetLength(S, 10000000000000);
    Print(Length(S));
  except
    on E: Exception do Print('SetLength: ' + E.ClassName + ': ' + E.Message);
  end;
  // A folder is no INI file: nothing is read, as the platform does.
  try
    I := TIniFile.Create('.');
    Print('TIniFile of a folder: ' + I.ReadString('a', 'b', 'default'));
    I.Free;
  except
    on E: Exception do Print('TIniFile: ' + E.ClassName + ': ' + E.Message);
  end;
  S := StringOfChar('x', 3);
  SetLength(S, 5);
  Print(IntToStr(Length(S)) + ' ' + StrToHex(S));
end.
