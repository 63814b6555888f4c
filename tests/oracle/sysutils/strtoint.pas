{ Text to integer: StrToInt, StrToInt64 and StrToQWord over many texts.
  One line per text: <text, with \t \n \r \0 \\ escapes> TAB <StrToInt> TAB
  <StrToInt64> TAB <StrToQWord>; a result is the number or
  "<exception class>: <message>".  Then IntToHex lines:
  "H <value> <digits>" TAB <result>. }
{$mode delphi}
uses SysUtils;

function Esc(const s: string): string;
var c: Char;
begin
  Result := '';
  for c in s do
    case c of
      #9: Result := Result + '\t';
      #10: Result := Result + '\n';
      #13: Result := Result + '\r';
      #0: Result := Result + '\0';
      '\': Result := Result + '\\';
    else Result := Result + c;
    end;
end;

procedure T(const s: string);
var i: Integer; j: Int64; q: QWord;
begin
  write(Esc(s), #9);
  try i := StrToInt(s); write(i); except on e: Exception do write(e.ClassName, ': ', Esc(e.Message)); end;
  write(#9);
  try j := StrToInt64(s); write(j); except on e: Exception do write(e.ClassName, ': ', Esc(e.Message)); end;
  write(#9);
  try q := StrToQWord(s); write(q); except on e: Exception do write(e.ClassName, ': ', Esc(e.Message)); end;
  writeln;
end;

procedure H(v: Int64; d: Integer);
begin
  writeln('H ', v, ' ', d, #9, IntToHex(v, d));
end;

begin
  T('0'); T('12'); T('-0'); T('+5'); T('-12'); T('00012'); T(' 12'); T(#9'12'); T('  '#9' -12');
  T('12 '); T('1 '#9); T(#10'12'); T(#13'12'); T(#0'1'); T('- 5'); T('+ 5'); T('--1'); T('+-1');
  T(''); T(' '); T('+'); T('-'); T('abc'); T('12a'); T('1e3'); T('1.0'); T('1,0'); T('1_000');
  T('$10'); T('$ff'); T('$FF'); T('-$10'); T('+$10'); T('$-10'); T('$ 10'); T('$'); T('$g');
  T('0x10'); T('0X10'); T('x10'); T('X1f'); T('-x10'); T('-0x10'); T('0x'); T('x'); T('0x-1');
  T('&17'); T('&8'); T('&'); T('-&17'); T('%101'); T('%2'); T('%'); T('-%101'); T('0o17'); T('0b101');
  T('2147483647'); T('-2147483648'); T('-00000000000000000000002147483648');
  T('$7FFFFFFF'); T('0x7fffffff'); T('$80000000'); T('$FFFFFFFF'); T('-$FFFFFFFF'); T('&37777777777');
  T('%11111111111111111111111111111111'); T('$0000000000000000001'); T('0000000000000000000000012');
  T('9223372036854775807'); T('-9223372036854775808'); T('9223372036854775808'); T('-9223372036854775809');
  T('$7FFFFFFFFFFFFFFF'); T('$8000000000000000'); T('$FFFFFFFFFFFFFFFF'); T('-$8000000000000000');
  T('-$FFFFFFFFFFFFFFFF'); T('18446744073709551615'); T('18446744073709551616'); T('$10000000000000000');
  T('99999999999999999999'); T('&1777777777777777777777'); T('&2000000000000000000000');
  T('%1111111111111111111111111111111111111111111111111111111111111111');
  T('%10000000000000000000000000000000000000000000000000000000000000000');
  H(0, 0); H(0, 1); H(255, 0); H(255, 1); H(255, 4); H(-1, 0); H(-1, 4); H(-1, 20); H(-255, 2);
  H(4096, 3); H(Int64($7FFFFFFFFFFFFFFF), 1); H(Low(Int64), 0); H(123456789, 17); H(10, -1);
end.
