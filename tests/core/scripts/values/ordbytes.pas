// vprun:
program ordbytes;
// Ord of a character of a text: a UTF-8 text's characters (one byte or
// more; 0 outside the text) and the bytes of a text that is no UTF-8; the
// text held by a variable, an object's field or a record's field (of a
// record, of an object, of a var parameter, of a local),
// the index by a variable, a constant or arithmetic on them.
type
  TBox = class
  public
    Text: String;
  end;
  TRec = record
    Text: String;
  end;
  TOuter = record
    Inner: TRec;
  end;
  THolder = class
  public
    R: TRec;
  end;
const
  K = 2;
var
  S, B: String;
  I: Integer;
  Line: String;
  Box, NoBox: TBox;
  R: TRec;
  O: TOuter;
  H: THolder;

function Bytes(var X: TOuter; N: Integer): String;
var
  J: Integer;
  L: TOuter;
begin
  L := X;
  Result := '';
  for J := 0 to N do
    Result := Result + ' ' + IntToStr(Ord(X.Inner.Text[J])) + '/' + IntToStr(Ord(L.Inner.Text[J]));
end;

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
  O.Inner.Text := B;
  H := THolder.Create;
  H.R.Text := B;
  Line := '';
  for I := 0 to 4 do Line := Line + ' ' + IntToStr(Ord(O.Inner.Text[I])) + '/' + IntToStr(Ord(H.R.Text[I]));
  Print('bytes in a record''s record, an object''s record' + Line);
  Print('var parameter/local' + Bytes(O, 4));
  H.Free;
  // A field of no object raises as the character's read does.
  NoBox := nil;
  try
    Print(Ord(NoBox.Text[1]));
  except
    on E: Exception do Print('no object: ' + E.ClassName);
  end;
  Box.Free;
end.
