// vprun:
program ordbytes;
// Ord of a character of a text: a UTF-8 text's characters (one byte or
// more; 0 outside the text) and the bytes of a text that is no UTF-8.
const
  K = 2;
var
  S, B: String;
  I: Integer;
  Line: String;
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
end.
