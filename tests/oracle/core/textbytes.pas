{ The twin of tests/core/scripts/mends/textbytes.pas: its output is that
  fixture's expected output. }
{$mode delphi}
program textbytes;
uses SysUtils;
procedure Print(const S: string);
begin
  WriteLn(S);
end;
function StrToHex(const S: String): String;
var K: Integer;
begin
  Result := '';
  for K := 1 to Length(S) do Result := Result + IntToHex(Ord(S[K]), 2);
end;
var
  Bads: array[1..6] of String;
  S, B: String;
  K: Integer;
begin
  Bads[1] := #$FF;
  Bads[2] := #$E2#$82;
  Bads[3] := #$C0#$AF;
  Bads[4] := #$ED#$A0#$80;
  Bads[5] := #$F4#$90#$80#$80;
  Bads[6] := #$C3#$A9;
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
