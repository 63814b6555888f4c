{ The platform's regular expressions: substitution templates, Replace,
  Split, RegExprSubExpressions, defaults and errors.
  One line per check: "name<TAB>result" (escaped); "! Class: message" for an
  exception. }
program templates;
{$mode delphi}
uses cwstring, SysUtils, Classes, RegExpr;

var
  R: TRegExpr;
  L: TStringList;
  Name: string;
  I: Integer;

function Esc(const S: string): string;
const Hex = '0123456789ABCDEF';
var J: Integer; C: Char;
begin
  Result := '';
  for J := 1 to Length(S) do
  begin
    C := S[J];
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

procedure Put(const V: string);
begin
  WriteLn(Name, #9, Esc(V));
end;

procedure Fail(X: Exception);
begin
  WriteLn(Name, #9'! ', X.ClassName, ': ', Esc(X.Message));
end;

function Pieces: string;
var J: Integer;
begin
  Result := IntToStr(L.Count);
  for J := 0 to L.Count - 1 do Result := Result + ' [' + L[J] + ']';
end;

procedure Subst(const T: string);
begin
  Name := 'substitute ' + T;
  try Put(R.Substitute(T)) except on X: Exception do Fail(X) end;
end;

procedure Replace1(const P, S, T: string; U: Boolean);
begin
  Name := 'replace ' + P + ' ' + T + ' ' + BoolToStr(U, True);
  try Put(ReplaceRegExpr(P, S, T, U)) except on X: Exception do Fail(X) end;
end;

procedure Split1(const P, S: string);
begin
  Name := 'split ' + P + ' ' + S;
  L.Clear;
  try SplitRegExpr(P, S, L); Put(Pieces) except on X: Exception do Fail(X) end;
end;

procedure Sub1(const P: string; X: Boolean);
var N: Integer;
begin
  Name := 'subexpressions ' + P + ' ' + BoolToStr(X, True);
  L.Clear;
  N := RegExprSubExpressions(P, L, X);
  Put(IntToStr(N) + ' ' + Pieces);
end;

procedure Err(const P: string);
var E1, E2: Integer;
begin
  Name := 'error ' + P;
  R.Expression := P;
  try
    R.Compile;
    Put('compiled');
  except
    on X: Exception do
    begin
      E1 := R.LastError;
      E2 := R.LastError;
      WriteLn(Name, #9'! ', X.ClassName, ': ', Esc(X.Message), #9, E1, ' ', E2);
    end;
  end;
end;

begin
  R := TRegExpr.Create;
  L := TStringList.Create;
  Name := 'defaults'; Put(R.ModifierStr + '|' + R.SpaceChars + '|' + R.WordChars + '|' + R.LineSeparators + '|' + R.LinePairedSeparator);
  Name := 'default modifiers'; Put(BoolToStr(R.ModifierI, True) + BoolToStr(R.ModifierR, True) + BoolToStr(R.ModifierS, True) + BoolToStr(R.ModifierG, True) + BoolToStr(R.ModifierM, True) + BoolToStr(R.ModifierX, True));
  Name := 'fresh counts'; Put(IntToStr(R.SubExprMatchCount) + ' ' + IntToStr(R.LastError) + ' ' + IntToStr(R.CompilerErrorPos));
  R.ModifierStr := 'i-s'; Name := 'modifier text i-s'; Put(R.ModifierStr);
  R.ModifierM := True; Name := 'modifier text with m'; Put(R.ModifierStr);
  R.ModifierStr := '-gsr'; Name := 'modifier text -gsr'; Put(R.ModifierStr);
  R.ModifierStr := 'gsr-imx'; Name := 'modifier text back'; Put(R.ModifierStr);
  Name := 'modifier text bad'; try R.ModifierStr := 'q'; Put(R.ModifierStr) except on X: Exception do Fail(X) end;
  R.Expression := '(\w+)-(\d+)(x)?';
  Name := 'exec'; Put(BoolToStr(R.Exec('id abc-42 z'), True) + ' ' + IntToStr(R.SubExprMatchCount));
  Subst('$0'); Subst('$1 $2'); Subst('${1}0'); Subst('$10'); Subst('[$3]'); Subst('$9'); Subst('\$1'); Subst('$$');
  Subst('\n\t\\'); Subst('$'); Subst('${'); Subst('${x}'); Subst('a$'); Subst('\'); Subst('$-'); Subst('\x41'); Subst('\\$1');
  Subst('\u$1'); Subst('\U$1-\l$2'); Subst('x\uy\Uzw'); Subst('\L\u$1'); Subst('\u\L$1'); Subst('\U${1}x'); Subst('$1\u');
  Subst('\U$1\E'); Subst('\u\u$1'); Subst('\U$3|'); Subst('\l\U$1$1');
  Replace1('(\w+) (\w+)', 'hello world, foo bar', '$2 $1', True);
  Replace1('(\w+) (\w+)', 'hello world, foo bar', '$2 $1', False);
  Replace1('o', 'foo boo', '0', True);
  Replace1('x*', 'abc', '-', True);
  Replace1('b', 'abc', '[$0$0]', True);
  Replace1('(a)|(b)', 'ab', '<$1|$2>', True);
  Replace1('z', 'abc', 'y', True);
  Replace1('^', 'abc', '>', True);
  Replace1('(\w+) (\w+)', 'hello world, foo bar', '\u$1 \U$2', True);
  Replace1('(\w+) (\w+)', 'HELLO WORLD', '\l$1 \L$2', True);
  Replace1('(\w+) (\w+)', 'hello world', '\u$1 \U$2', False);
  Split1(',\s*', 'a, b,c,, d');
  Split1(',', ',a,');
  Split1(',', '');
  Split1(',', 'abc');
  Split1('x*', 'abc');
  Split1('\s', 'a b');
  R.Expression := '-';
  L.Clear; R.Split('1-2--3', L); Name := 'split method'; Put(Pieces);
  Sub1('(a(b)(?:c))|(d)', False);
  Sub1('(a', False);
  Sub1('a)', False);
  Sub1('[a', False);
  Sub1('a(b)c', False);
  Sub1('(a (?#x) b)', True);
  Sub1('(a) (b)', True);
  Sub1('\(a\)', False);
  Sub1('[(]a', False);
  Sub1('', False);
  Err('a('); Err('a)'); Err('[a'); Err('a**'); Err('*a'); Err('a{2,1}'); Err('\'); Err('a{'); Err('(?i'); Err('x[z-a]'); Err('a{99999}'); Err('(?#x');
  R.Expression := 'a';
  Name := 'exec next without exec'; try Put(BoolToStr(R.ExecNext, True)) except on X: Exception do Fail(X) end;
  Name := 'exec pos 0 on empty input'; try Put(BoolToStr(R.ExecPos(0), True)) except on X: Exception do Fail(X) end;
  R.InputString := 'abca';
  Name := 'exec pos 0'; try Put(BoolToStr(R.ExecPos(0), True)) except on X: Exception do Fail(X) end;
  Name := 'last error after exec pos 0'; Put(IntToStr(R.LastError) + ' ' + IntToStr(R.LastError));
  Name := 'exec pos'; Put(BoolToStr(R.ExecPos(2), True) + ' ' + IntToStr(R.MatchPos[0]) + ' ' + BoolToStr(R.ExecPos(5), True) + ' ' + BoolToStr(R.ExecPos(6), True) + ' ' + BoolToStr(R.ExecPos(1), True) + ' ' + IntToStr(R.MatchPos[0]));
  Name := 'match out of range'; Put(IntToStr(R.MatchPos[3]) + ' ' + IntToStr(R.MatchLen[3]) + ' [' + R.Match[3] + ']');
  R.InputString := 'zz';
  Name := 'input resets the match'; Put(IntToStr(R.SubExprMatchCount) + ' ' + IntToStr(R.MatchPos[0]) + ' [' + R.Match[0] + ']');
  Name := 'exec reg expr'; Put(BoolToStr(ExecRegExpr('\d', 'a1'), True) + BoolToStr(ExecRegExpr('\d', 'ab'), True));
  Name := 'exec reg expr bad'; try Put(BoolToStr(ExecRegExpr('(', 'a'), True)) except on X: Exception do Fail(X) end;
end.
