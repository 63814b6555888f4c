{ Lookups by name and by item in TStringList as a program with the wide-string
  manager (cwstring, as every program of the platform's widget set has) sees
  them: Values, IndexOfName and IndexOf over items of Latin, Cyrillic and
  non-UTF-8 names, names that begin alike, long names, duplicates; with the
  separators '=', ':' and a byte above 127, with and without CaseSensitive,
  unsorted and sorted; then Sort of the same items.  Tab-separated fields:
  lookup <sep code> <case> <sorted> <query> => <Values> <IndexOfName> <IndexOf>
  sort <case> => <count> <items...>
  Texts are escaped as in strings_text (bytes above 127 are printed as they
  are).  Run under LC_ALL=C.UTF-8, as the tests are. }
{$mode delphi}
program strings_lookup;
uses cwstring, SysUtils, Classes;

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

const
  Base: array[0..17] of string = (
    'key1=one', 'key10=ten', 'KEY2=two', 'Ключ=значение', 'ключ=второй', 'ЁЖ=ёж',
    #$C0#$FF'=bytes', 'a'#$E9'=latin1', 'a long name of more than sixteen bytes=long',
    'a long name of more than sixteen bytez=longz', 'dup=first', 'dup=second', 'noseparator',
    '=empty name', 'e=f=g', 'x:y', 'k:=v', 'sep'#$A7'value');
  Queries: array[0..25] of string = (
    'key1', 'KEY1', 'key10', 'key2', 'key', 'key100', 'ключ', 'КЛЮЧ', 'Ключ', 'ёж', 'Ёж',
    #$C0#$FF, #$E0#$FF, 'a'#$E9, 'A'#$C9, 'a long name of more than sixteen bytes',
    'A LONG NAME OF MORE THAN SIXTEEN BYTEZ', 'dup', 'DUP', 'noseparator', '', 'e', 'e=f',
    'x', 'k', 'sep');
  Items: array[0..5] of string = (
    'key1=one', 'KEY1=ONE', 'ключ=второй', 'КЛЮЧ=ВТОРОЙ', 'noseparator', 'NoSeparator');
  Seps: array[0..2] of Char = ('=', ':', #$A7);
  SortSet: array[0..15] of string = (
    'line10', 'line9', 'Line1', 'line0', 'яблоко', 'Апельсин', 'ёж', 'Жук', 'zebra', 'Zero',
    'a_b', 'aB', '', ' space', 'a'#$E9, #$C0#$FF);

procedure Fill(L: TStringList; Sorted: Boolean);
var i: Integer;
begin
  L.Sorted := False;
  L.Clear;
  for i := Low(Base) to High(Base) do L.Add(Base[i]);
  L.Sorted := Sorted;
end;

var
  L: TStringList;
  s, cs, sorted: Integer;
  i: Integer;
  line: string;
begin
  L := TStringList.Create;
  L.Duplicates := dupAccept;
  for s := Low(Seps) to High(Seps) do
    for cs := 0 to 1 do
      for sorted := 0 to 1 do
      begin
        L.NameValueSeparator := Seps[s];
        L.CaseSensitive := cs = 1;
        Fill(L, sorted = 1);
        for i := Low(Queries) to High(Queries) do
          writeln('lookup'#9, Ord(Seps[s]), #9, cs, #9, sorted, #9, Esc(Queries[i]), #9'=>'#9,
            Esc(L.Values[Queries[i]]), #9, L.IndexOfName(Queries[i]), #9, L.IndexOf(Queries[i]));
        for i := Low(Items) to High(Items) do
          writeln('lookup'#9, Ord(Seps[s]), #9, cs, #9, sorted, #9, Esc(Items[i]), #9'=>'#9,
            Esc(L.Values[Items[i]]), #9, L.IndexOfName(Items[i]), #9, L.IndexOf(Items[i]));
      end;
  for cs := 0 to 1 do
  begin
    L.Sorted := False;
    L.Clear;
    L.CaseSensitive := cs = 1;
    for i := Low(SortSet) to High(SortSet) do L.Add(SortSet[i]);
    L.Sort;
    line := 'sort'#9 + IntToStr(cs) + #9'=>'#9 + IntToStr(L.Count);
    for i := 0 to L.Count - 1 do line := line + #9 + Esc(L[i]);
    writeln(line);
  end;
  L.Free;
end.
