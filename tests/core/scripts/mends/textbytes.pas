// vprun:
program textbytes;
// The routines whose result is wide text keep the bytes of a text that is
// not UTF-8, as Trim does (a stray byte, a cut sequence, an overlong form,
// a surrogate, a code point past U+10FFFF): they come back as they were,
// not as U+FFFD (the expected output is fpc's for
// tests/oracle/core/textbytes.pas).
var
  Bads: array[1..6] of String;
  S, B: String;
  K: Integer;
begin
  Bads[1] := HexToStr('FF');
  Bads[2] := HexToStr('E282');
  Bads[3] := HexToStr('C0AF');
  Bads[4] := HexToStr('EDA080');
  Bads[5] := HexToStr('F4908080');
  Bads[6] := HexToStr('C3A9');
  for K := 1 to 6 do begin
    B := Bads[K];
    S := 'a' + B + 'b';
    Print(IntToStr(K) + ' trim ' + StrToHex(Trim(' ' + S + ' ')) + ' ' + StrToHex(TrimLeft(#9 + ' ' + S + ' ')) + ' ' +
      StrToHex(TrimRight(' ' + S + #10 + ' ')));
    Print(IntToStr(K) + ' name ' + StrToHex(ExtractFileName('/d' + B + '/' + S + '.e' + B)) + ' ' +
      StrToHex(ExtractFileExt('/d/' + S + '.e' + B)) + ' ' + StrToHex(ExtractFilePath('/d' + B + '/' + S)) + ' ' +
      StrToHex(ExtractFileDir('/d' + B + '/' + S)) + ' ' + StrToHex(ExpandFileName('/d/../' + S)));
  end;
end.
