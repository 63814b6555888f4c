// vprun:
program varstrings;
// Routines that hand a string back through a var parameter give the bytes
// they made, also for Cyrillic text and bytes that are no UTF-8, each row
// in hexadecimal.
var
  S, H: string;
  M: TMemoryStream;
  I: Integer;
procedure Row(const AName, AValue: string);
begin
  Print(AName + ': ' + StrToHex(AValue) + ' (' + IntToStr(AnsiStrLength(AValue)) + ' bytes)');
end;
begin
  S := 'Привет'; SetLength(S, 3); Row('SetLength(Привет, 3)', S);
  S := 'Привет'; SetLength(S, 14); Row('SetLength(Привет, 14)', S);
  S := HexToStr('41FF42'); SetLength(S, 2); Row('SetLength(41FF42, 2)', S);
  S := 'Привет'; Delete(S, 2, 3); Row('Delete(Привет, 2, 3)', S);
  S := HexToStr('D0FF41'); Delete(S, 3, 1); Row('Delete(D0FF41, 3, 1)', S);
  S := 'Привет'; Insert('ё', S, 3); Row('Insert(ё, Привет, 3)', S);
  S := 'ab'; Insert(HexToStr('FF'), S, 2); Row('Insert(FF, ab, 2)', S);
  S := 'Привет'; AnsiDelete(S, 1, 1); Row('AnsiDelete(Привет, 1, 1)', S);
  S := 'abcdef'; AnsiDelete(S, 2, 3); Row('AnsiDelete(abcdef, 2, 3)', S);
  S := 'Привет'; AnsiInsert(HexToStr('80'), S, 2); Row('AnsiInsert(80, Привет, 2)', S);
  S := HexToStr('41FF42'); RemoveChar(S, 'A'); Row('RemoveChar(41FF42, A)', S);
  S := 'П-р-и'; RemoveChar(S, '-'); Row('RemoveChar(П-р-и, -)', S);
  H := '';
  for I := 0 to 255 do H := H + Copy('0123456789ABCDEF', I div 16 + 1, 1) + Copy('0123456789ABCDEF', I mod 16 + 1, 1);
  S := HexToStr(H);
  M := TMemoryStream.Create;
  M.Write(S, 256);
  M.Position := 0;
  S := '';
  M.Read(S, 256);
  Print('Read of the bytes 0..255: ' + IntToStr(AnsiStrLength(S)) + ' bytes, the same: ' + BoolToStr(S = HexToStr(H)));
  Row('bytes 126..131', Copy(S, 127, 6));
  M.Free;
end.
