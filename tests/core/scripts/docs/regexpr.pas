program regexpr;
// Regular expressions: the engine's defaults, a table of patterns and
// modifiers, Cyrillic text, groups that take no part, offsets, an ExecNext
// loop, Replace, Split, sub-expressions, errors and the limit of steps.
var
  R: TRegExpr;
  L: TStringList;
  S: String;
  Code: Integer;

procedure Show(const APattern, AModifiers, AInput: String);
var G: Integer; Line: String;
begin
  R.ModifierStr := 'gsr-imx';
  if AModifiers <> '' then R.ModifierStr := AModifiers;
  R.Expression := APattern;
  Line := APattern + ' /' + R.ModifierStr + '/ :';
  if R.Exec(AInput) then
    repeat
      Line := Line + ' [';
      for G := 0 to R.SubExprMatchCount do
      begin
        if G > 0 then Line := Line + '|';
        Line := Line + R.Match[G] + '@' + IntToStr(R.MatchPos[G]) + ',' + IntToStr(R.MatchLen[G]);
      end;
      Line := Line + ']';
    until not R.ExecNext
  else
    Line := Line + ' none';
  Print(Line);
end;

begin
  R := TRegExpr.Create;
  Print(R.ModifierStr + ' ' + IntToStr(Length(R.SpaceChars)) + ' ' + R.WordChars);
  Print(R.ModifierI or R.ModifierM or R.ModifierX);
  Print(R.ModifierR and R.ModifierS and R.ModifierG);

  Show('[а-я]+', '', 'Съешь же ещё этих мягких булок');
  Show('[а-я]+', '-r', 'ещё');
  Show('[А-Я]+', 'i', 'Ёжик в тумане');
  Show('ёж', 'i', 'ЁЖ Ёж ёж');
  Show('^\w+', 'm', 'one' + #10 + 'two' + #13 + #10 + 'three');
  Show('\w+$', '', 'one' + #10 + 'two');
  Show('a.c', '-s', 'a' + #10 + 'c abc');
  Show('a.c', 's', 'a' + #10 + 'c');
  Show('a b c # comment', 'x', 'abc');
  Show('<.+>', '-g', '<a><b>');
  Show('(a)|(b)', '', 'xb');
  Show('(\d+)-(\d+)?', '', '12-34 56-');
  Show('x*', '', 'axx');

  // ExecOffset and ExecPos search from the same place.
  R.Expression := 'o';
  R.InputString := 'go on';
  Print(R.ExecOffset(2));
  Print(R.MatchPos[0]);
  Print(R.ExecPos(2));
  Print(R.MatchPos[0]);
  S := R.InputString;
  Print(Copy(S, R.MatchPos[0], R.MatchLen[0]) = R.Match[0]);

  // Replace with and without substitution, over Cyrillic text.
  R.Expression := 'а';
  Print(R.Replace('мама мыла раму', 'о', False));
  R.Expression := '(\S+)@(\S+)';
  Print(R.Replace('кот@дом и пёс@двор', '$2/${1}', True));
  Print(ReplaceRegExpr('(\S+) (\S+)', 'Иван Петров', '$2, $1', True));
  Print(ReplaceRegExpr('(\S+) (\S+)', 'Иван Петров', '$2, $1', False));
  R.Expression := '(\S+) (\S+)';
  R.Exec('Иван Петров');
  Print(R.Substitute('${2} ${1}: $0'));

  // Split into the script's list.
  L := TStringList.Create;
  SplitRegExpr(',\s*', 'раз, два,три,, четыре', L);
  Print(IntToStr(L.Count) + ' ' + L.CommaText);
  L.Clear;
  R.Expression := '\s+';
  R.Split('один  два' + #9 + 'три', L);
  Print(IntToStr(L.Count) + ' ' + L.CommaText);
  L.Clear;
  Print(RegExprSubExpressions('(a(b)(?:c))|(d)', L, False));
  Print(IntToStr(L.Count) + ' ' + L.Strings[1] + ' ' + L.Strings[3]);
  L.Clear;
  Print(RegExprSubExpressions('a)', L, False));
  L.Free;
  Print(ExecRegExpr('\d', 'a1') and not ExecRegExpr('\d', 'ab'));

  // A bad pattern raises with its position; LastError reads its code once.
  R.Expression := 'ab(c';
  try
    R.Compile;
  except
    on X1: Exception do Print(X1.ClassName + ': ' + X1.Message);
  end;
  Code := R.LastError;
  Print(IntToStr(Code) + ' ' + IntToStr(R.LastError) + ' ' + IntToStr(R.CompilerErrorPos));
  R.Expression := 'a';
  try
    R.ExecNext;
  except
    on X2: Exception do Print(X2.ClassName + ': ' + X2.Message);
  end;

  // A pattern that would backtrack for ever raises.
  R.Expression := '(a+)+$';
  try
    R.Exec('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab');
  except
    on X3: Exception do Print(X3.ClassName + ': ' + X3.Message + ' ' + IntToStr(R.LastError));
  end;
  Print(Length(R.Dump) > 0);
  R.Free;
end.
