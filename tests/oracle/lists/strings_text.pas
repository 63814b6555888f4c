{ Text, CommaText and DelimitedText of TStringList, read and written.
  Each line: operation, settings, input => result, fields separated by tabs,
  texts escaped (\\ \t \n \r \xHH). }
{$mode delphi}
program strings_text;
uses SysUtils, Classes;

function Esc(const S: string): string;
var i: Integer;
begin
  Result := '';
  for i := 1 to Length(S) do
    case S[i] of
      '\': Result := Result + '\\';
      #9: Result := Result + '\t';
      #10: Result := Result + '\n';
      #13: Result := Result + '\r';
      #0..#8, #11, #12, #14..#31: Result := Result + '\x' + IntToHex(Ord(S[i]), 2);
    else
      Result := Result + S[i];
    end;
end;

function Items(L: TStrings): string;
var i: Integer;
begin
  Result := IntToStr(L.Count);
  for i := 0 to L.Count - 1 do Result := Result + #9 + Esc(L[i]);
end;

const
  TextInputs: array[0..17] of string = (
    '', 'a', 'a'#10, 'a'#10'b', 'a'#13#10'b'#13#10, 'a'#13'b', 'a'#10#13'b', #10, #13#10,
    'a'#10#10, 'a'#13#13#10'b', ' a '#10' b ', 'a'#9'b'#10, #10'a', 'a'#13, 'a'#0'b'#10'c',
    'Привет'#13#10'мир', #13#10#13#10);
  SplitInputs: array[0..32] of string = (
    '', 'a', 'a,b', 'a b', 'a;b', 'a;b c', '"a b",c', '"a""b"', ' a , b ', 'a,,b', ',', 'a,',
    '"a', 'a"b', '"a"b', '"a" b', 'a, "b c" ,d', #9'a'#9'b', 'a'#10'b', ' ', '""', '"",""',
    '''a b'';c', '''a''''b''', '''a;b'';''c''''d''', 'a;;b', ';', ' ; ', 'a ;b', '"a;b";c',
    'x y,z'#13#10'w', '"a,b" "c"', 'Привет мир,да');
  { item lists for the getters, '|' separates items, '-' alone means an empty list }
  JoinInputs: array[0..22] of string = (
    '-', '', 'a', 'a|b', 'a|', '|', '||', 'a b', 'a,b', 'a;b', 'a"b', 'a''b', '"a"', '''a''',
    ' a', 'a'#9'b', 'a'#10'b', 'a'#13'b', 'a\b', '#', 'Привет мир', 'a|b c|d,e|f;g', 'a'#1'b');

procedure FromJoin(L: TStrings; const S: string);
var p, start: Integer;
begin
  L.Clear;
  if S = '-' then Exit;
  start := 1;
  for p := 1 to Length(S) + 1 do
    if (p > Length(S)) or (S[p] = '|') then
    begin
      L.Add(Copy(S, start, p - start));
      start := p + 1;
    end;
end;

const
  LineBreaks: array[0..2] of string = ('|', #13#10, 'ab');
  BreakInputs: array[0..7] of string = (
    'a|b|', 'a||b', '|', 'x'#10'y|z', 'a'#13#10'b'#10'c'#13, 'cabbage', 'ab', 'a'#13'b');

type
  TDelimCase = record D, Q: Char; end;
const
  DelimCases: array[0..4] of TDelimCase = (
    (D: ','; Q: '"'), (D: ';'; Q: ''''), (D: ';'; Q: '"'), (D: ' '; Q: '"'), (D: #9; Q: ''''));

var
  L: TStringList;
  i, j: Integer;
  strict: Boolean;
begin
  L := TStringList.Create;
  for i := Low(TextInputs) to High(TextInputs) do
  begin
    L.Text := TextInputs[i];
    writeln('settext'#9, Esc(TextInputs[i]), #9'=>'#9, Items(L));
  end;
  for i := Low(JoinInputs) to High(JoinInputs) do
  begin
    FromJoin(L, JoinInputs[i]);
    writeln('gettext'#9, Items(L), #9'=>'#9, Esc(L.Text));
  end;
  for i := Low(SplitInputs) to High(SplitInputs) do
  begin
    L.CommaText := SplitInputs[i];
    writeln('setcomma'#9, Esc(SplitInputs[i]), #9'=>'#9, Items(L));
  end;
  for i := Low(JoinInputs) to High(JoinInputs) do
  begin
    FromJoin(L, JoinInputs[i]);
    writeln('getcomma'#9, Items(L), #9'=>'#9, Esc(L.CommaText));
  end;
  for strict := False to True do
    for j := Low(DelimCases) to High(DelimCases) do
    begin
      L.StrictDelimiter := strict;
      L.Delimiter := DelimCases[j].D;
      L.QuoteChar := DelimCases[j].Q;
      for i := Low(SplitInputs) to High(SplitInputs) do
      begin
        L.DelimitedText := SplitInputs[i];
        writeln('setdelim'#9, Esc(L.Delimiter), #9, L.QuoteChar, #9, Ord(strict), #9,
          Esc(SplitInputs[i]), #9'=>'#9, Items(L));
      end;
      for i := Low(JoinInputs) to High(JoinInputs) do
      begin
        FromJoin(L, JoinInputs[i]);
        writeln('getdelim'#9, Esc(L.Delimiter), #9, L.QuoteChar, #9, Ord(strict), #9,
          Items(L), #9'=>'#9, Esc(L.DelimitedText));
      end;
    end;
  { a LineBreak other than the platform's own }
  for j := Low(LineBreaks) to High(LineBreaks) do
  begin
    L.LineBreak := LineBreaks[j];
    for i := Low(BreakInputs) to High(BreakInputs) do
    begin
      L.Text := BreakInputs[i];
      writeln('settextlb'#9, Esc(LineBreaks[j]), #9, Esc(BreakInputs[i]), #9'=>'#9, Items(L));
    end;
    FromJoin(L, 'a|b');
    writeln('gettextlb'#9, Esc(LineBreaks[j]), #9, Items(L), #9'=>'#9, Esc(L.Text));
  end;
  L.LineBreak := #10;
  { without the last line break }
  L.SkipLastLineBreak := True;
  for i := Low(JoinInputs) to High(JoinInputs) do
  begin
    FromJoin(L, JoinInputs[i]);
    writeln('gettextskip'#9, Items(L), #9'=>'#9, Esc(L.Text));
  end;
  L.SkipLastLineBreak := False;
  { every item quoted }
  L.AlwaysQuote := True;
  for strict := False to True do
  begin
    L.StrictDelimiter := strict;
    L.Delimiter := ';';
    L.QuoteChar := '''';
    for i := Low(JoinInputs) to High(JoinInputs) do
    begin
      FromJoin(L, JoinInputs[i]);
      writeln('getalwaysquote'#9, Ord(strict), #9, Items(L), #9'=>'#9, Esc(L.DelimitedText), #9,
        Esc(L.CommaText));
    end;
  end;
  L.AlwaysQuote := False;
  { CommaText ignores the list's own delimiter settings }
  L.Delimiter := ';';
  L.QuoteChar := '''';
  L.StrictDelimiter := True;
  L.CommaText := 'a b,"c d";e';
  writeln('setcomma-after-delim'#9, Items(L), #9, L.Delimiter, #9, L.QuoteChar, #9, L.StrictDelimiter);
  writeln('getcomma-after-delim'#9, L.CommaText);
  L.Free;
end.
