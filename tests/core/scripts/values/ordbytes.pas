// vprun:
program ordbytes;
// Ord of a character of a text: a UTF-8 text's characters (one byte or
// more; 0 outside the text) and the bytes of a text that is no UTF-8; the
// text held by a variable, an object's field or a record's field, the
// index by a variable, a constant or arithmetic on them.
type
  TBox = class
  public
    Text: String;
  end;
  TRec = record
    Text: String;
  end;
const
  K = 2;
var
  S, B: String;
  I: Integer;
  Line: String;
  Box, NoBox: TBox;
  R: TRec;
begin
  S := 'aжb😀c';
  B := UTF8ToAnsi('жзa');
  Line := '';
  for I := -1 to 7 do Line := Line + ' ' + IntToStr(Ord(S[I]));
  Print('utf8' + Line);
  Line := '';
  for I := 0 to 4 do Line := Line + ' ' + IntToStr(Ord(B[I]));
  Print('bytes' + Line);
  Print(Ord(S[K]) + Ord(B[K]));
  // The same characters by other ways to them.
  Box := TBox.Create;
  Box.Text := S;
  R.Text := B;
  Line := '';
  for I := -2 to 6 do Line := Line + ' ' + IntToStr(Ord(S[I + 1]));
  Print('utf8 at I + 1' + Line);
  Line := '';
  for I := -1 to 7 do Line := Line + ' ' + IntToStr(Ord(Box.Text[I]));
  Print('utf8 in a field' + Line);
  Line := '';
  for I := 0 to 4 do Line := Line + ' ' + IntToStr(Ord(R.Text[2 * I - I]));
  Print('bytes in a record' + Line);
  Line := '';
  for I := 1 to 3 do Line := Line + ' ' + IntToStr(Ord(Box.Text[K * I - 1]));
  Print('utf8 at K * I - 1 in a field' + Line);
  // A field of no object raises as the character's read does.
  NoBox := nil;
  try
    Print(Ord(NoBox.Text[1]));
  except
    on E: Exception do Print('no object: ' + E.ClassName);
  end;
  Box.Free;
end.
