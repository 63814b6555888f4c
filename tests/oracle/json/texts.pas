{ The platform's JSON library: classes and texts of parsed values.
  Per input (escaped): "== input", "class<TAB>AsJSON" (or "! Class: message"),
  then for each format case "fmt NAME<TAB>text".  Floats are made as the
  document bindings make them (jsonfloat.inc, installed for every float). }
program texts;
{$mode delphi}
uses cwstring, SysUtils, Classes, fpjson, jsonparser;
{$I jsonfloat.inc}

function Esc(const S: string): string;
const Hex = '0123456789ABCDEF';
var I: Integer; C: Char;
begin
  Result := '';
  for I := 1 to Length(S) do
  begin
    C := S[I];
    case C of
      '\': Result := Result + '\\';
      #9: Result := Result + '\t';
      #10: Result := Result + '\n';
      #13: Result := Result + '\r';
      #0..#8, #11, #12, #14..#31: Result := Result + '\x' + Hex[Ord(C) shr 4 + 1] + Hex[Ord(C) and 15 + 1];
    else
      Result := Result + C;
    end;
  end;
end;

procedure Fmt(D: TJSONData; const Name: string; O: TFormatOptions; Indent: Integer);
begin
  WriteLn('fmt ', Name, #9, Esc(D.FormatJSON(O, Indent)));
end;

procedure Case1(const S: string; Formats: Boolean);
var D: TJSONData;
begin
  WriteLn('== ', Esc(S));
  try
    D := GetJSON(S);
  except
    on E: Exception do
    begin
      WriteLn('! ', E.ClassName, ': ', Esc(E.Message));
      Exit;
    end;
  end;
  try
    WriteLn(D.ClassName, #9, Esc(D.AsJSON));
    if Formats then
    begin
      Fmt(D, 'default', [], 2);
      Fmt(D, 'indent 4', [], 4);
      Fmt(D, 'indent 0', [], 0);
      Fmt(D, 'single line array', [foSingleLineArray], 2);
      Fmt(D, 'single line object', [foSingleLineObject], 2);
      Fmt(D, 'single line both', [foSingleLineArray, foSingleLineObject], 2);
      Fmt(D, 'unquoted members', [foDoNotQuoteMembers], 2);
      Fmt(D, 'tabs', [foUseTabchar], 1);
      Fmt(D, 'skip white space', [foSkipWhiteSpace], 2);
      Fmt(D, 'skip leading white space', [foSkipWhiteSpaceOnlyLeading], 2);
      Fmt(D, 'skip both', [foSkipWhiteSpace, foSkipWhiteSpaceOnlyLeading], 2);
      Fmt(D, 'single line skip', [foSingleLineArray, foSingleLineObject, foSkipWhiteSpace], 2);
      Fmt(D, 'everything', [foSingleLineArray, foSingleLineObject, foDoNotQuoteMembers, foUseTabchar, foSkipWhiteSpace, foSkipWhiteSpaceOnlyLeading], 3);
    end;
  finally
    D.Free;
  end;
end;

begin
  SetJSONInstanceType(jitNumberFloat, TJSONFloatNum);
  Case1('{"a":1.5,"b":[1,2,{"c":null,"d":[]}],"d":"x\u00e9\n\"","e":true,"f":{},"g":[[1],[]]}', True);
  Case1('[1,[2,[3,{"x":{"y":[4]}}]],"s",false,null]', True);
  Case1('[]', True);
  Case1('{}', True);
  Case1('"text"', True);
  Case1('12', True);
  Case1('{"key with space":1,"1":2,"a-b":3}', True);
  Case1('[{"a":1},{"b":[{}]}]', True);
  Case1('1.5', False);
  Case1('0.1', False);
  Case1('1E-7', False);
  Case1('1e308', False);
  Case1('5e-324', False);
  Case1('-0.0', False);
  Case1('-0', False);
  Case1('123456789012.5', False);
  Case1('1E15', False);
  Case1('1E16', False);
  Case1('0.000123', False);
  Case1('2147483647', False);
  Case1('2147483648', False);
  Case1('-2147483648', False);
  Case1('-2147483649', False);
  Case1('9007199254740993', False);
  Case1('9223372036854775807', False);
  Case1('-9223372036854775808', False);
  Case1('9223372036854775808', False);
  Case1('18446744073709551615', False);
  Case1('18446744073709551616', False);
  Case1('100000000000000000000', False);
  Case1('"\u0000"', False);
  Case1('"\ud834\udd1e"', False);
  Case1('"\/\b\f\n\r\t\"\\"', False);
  Case1('"'#$D0#$81#$D0#$B6'"', False);
  Case1('"\u001f\u007f\u0080\u00ff"', False);
  Case1('true', False);
  Case1('false', False);
  Case1('null', False);
  Case1('{"a":1,"a":2}', False);
  Case1('[1,]', False);
  Case1('NaN', False);
  Case1('[1 2]', False);
  Case1('{"a" 1}', False);
  Case1('tru', False);
  Case1('[[[', False);
  Case1('{"a":}', False);
  Case1('{"a":1', False);
  Case1('[1', False);
  Case1(']', False);
  Case1('}', False);
end.
