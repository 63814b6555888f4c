{ The platform's regular expressions: matches of a table of patterns.
  Per case: "== pattern<TAB>modifiers<TAB>input" (escaped), then one line per
  match of an Exec/ExecNext loop: "count<TAB>pos,len,[text] per group 0..count",
  or "none"; a failure is "! Class: message<TAB>LastError". }
program matches;
{$mode delphi}
uses cwstring, SysUtils, Classes, RegExpr;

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

procedure Case1(const P, M, S: string);
var R: TRegExpr; Found: Boolean; I, N: Integer; L: string;
begin
  WriteLn('== ', Esc(P), #9, M, #9, Esc(S));
  R := TRegExpr.Create;
  try
    try
      if M <> '' then R.ModifierStr := M;
      R.Expression := P;
      Found := R.Exec(S);
      if not Found then WriteLn('none');
      N := 0;
      while Found and (N < 8) do
      begin
        L := IntToStr(R.SubExprMatchCount) + #9;
        for I := 0 to R.SubExprMatchCount do
          L := L + IntToStr(R.MatchPos[I]) + ',' + IntToStr(R.MatchLen[I]) + ',[' + Esc(R.Match[I]) + '] ';
        WriteLn(L);
        Inc(N);
        Found := R.ExecNext;
      end;
    except
      on E: Exception do WriteLn('! ', E.ClassName, ': ', Esc(E.Message), #9, R.LastError);
    end;
  finally
    R.Free;
  end;
end;

begin
  Case1('a+', '', 'baaac aa');
  Case1('(\w+)@(\w+)\.com', '', 'mail bob@example.com and amy@test.com');
  Case1('(a)|(b)', '', 'xbya');
  Case1('(a)?b', '', 'b ab');
  Case1('x*', '', 'axx');
  Case1('abc', 'i', 'xAbC abc');
  Case1('abc', '-i', 'xAbC abc');
  Case1('^\w+', '', 'one two'#10'three');
  Case1('^\w+', 'm', 'one two'#10'three'#13#10'four');
  Case1('\w+$', 'm', 'one'#10'two'#13#10'three');
  Case1('\w+$', '-m', 'one'#10'two'#10);
  Case1('a.c', '', 'a'#10'c abc');
  Case1('a.c', '-s', 'a'#10'c abc a'#11'c');
  Case1('a b c # comment', 'x', 'abc a b c');
  Case1('a\ b', 'x', 'a b');
  Case1('<.+>', '', '<a><b>');
  Case1('<.+>', '-g', '<a><b>');
  Case1('<.+?>', '-g', '<a><b>');
  Case1('\d+', '', 'a12b345');
  Case1('\D+', '', 'a12b345');
  Case1('\s+', '', 'a '#9#10#11'b');
  Case1('\S+', '', 'ab cd');
  Case1('\bfoo\b', '', 'foo food foo.');
  Case1('[a-c]+', '', 'xabcd');
  Case1('[^a-c]+', '', 'abxyzc');
  Case1('(\d)(\d)?\2?', '', '12 3');
  Case1('(a|b)*c', '', 'ababc');
  Case1('a{2,3}', '', 'aaaa a aa');
  Case1('a{2}', '', 'aaaaa');
  Case1('a{2,}', '', 'aaaaa a');
  Case1('(\w)\1', '', 'abccdee');
  Case1('\x41\x{42}', '', 'zAB');
  Case1('[\d.]+', '', 'v1.25x');
  Case1('(?i)ab', '', 'AB');
  Case1('a(?i)b', '', 'aB AB');
  Case1('((a)(b))', '', 'ab');
  Case1('$', '', 'ab');
  Case1('^', '', 'ab');
  Case1('', '', 'ab');
  Case1('a', '', '');
  Case1('a(', '', 'a');
  Case1('[a', '', 'a');
  Case1('a+b', '', 'xab');
  Case1('x..', '', 'xx'#255#254'y');
  Case1('.', '', 'a'#255#254'b');
  Case1('[^a]+', '', 'a'#255#254'a');
  Case1('\w+', '', 'ab'#255'cd');
  Case1('\xFF', '', 'a'#255'b');
  Case1('b'#255, '', 'ab'#255);
  Case1('x*', '', '');
  Case1('^$', '', '');
  Case1('a\Z', '', 'a'#10);
  Case1('a\Z', '', 'ba');
  Case1('a)b', '', 'a');
  Case1(')a', '', 'a');
  Case1('[abc', '', 'a');
  Case1('((a)', '', 'a');
  Case1('a{3,2}', '', 'a');
  Case1('a+?*', '', 'a');
  Case1('x(?qi)a', '', 'a');
  Case1('(?z:b)', '', 'a');
  Case1('[bz-a]', '', 'a');
  Case1('x[a-\d]', '', 'a');
  Case1('\x{1z}', '', 'a');
  Case1('\xzz', '', 'a');
  Case1('a\x', '', 'a');
  Case1('a{2x', '', 'a');
  Case1('abc{,2}x', '', 'a');
  Case1('a|*', '', 'a');
  Case1('(?#a)b(?#c', '', 'a');
  Case1('(a|b)+c', '', 'xabbc ac bc');
  Case1('(a|b)+?b', '', 'aabb');
  Case1('(a|b)+b', '-g', 'aabb');
  Case1('(a|b)*c', '-g', 'abc c');
  Case1('(a|b)*?c', '', 'xabc');
  Case1('(a|\d)+(x)', '', 'a1ax b2x');
  Case1('(?:a|b)+', '', 'cabab');
  Case1('(a|b)+\1', '', 'abb bab');
  Case1('(x|y)*z', '', 'z xyz');
  Case1('(a|b)+$', '', 'cab');
  Case1('(\.|,)+', '', '1.,2');
  Case1('(a)+', '', 'baaa');
  Case1('(a|b)+*', '', 'a');
end.
