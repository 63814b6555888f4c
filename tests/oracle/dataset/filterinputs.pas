{ Filter texts a new user writes that the other dataset programs do not:
  quotes inside texts, operators of every kind and precedence, signs, number
  literals past every range, wildcards with Cyrillic letters ignoring case or
  not, SUBSTR and STR at their edges, names in brackets, malformed texts.
  Six rows (the sixth all Null but its ID) of a text, an integer, a float, a
  Boolean and a text field whose name holds a blank, made afresh for each
  filter (an error can leave the platform's dataset unusable).  For each
  filter a line "OPTIONS<tab>FILTER<tab>the IDs of the rows kept" or, when
  the text or a row raised, "!Class: message"; the options are "" (none),
  "i" (foCaseInsensitive) and "n" (foNoPartialCompare). }
{$mode delphi}{$H+}
program filterinputs;
uses {$ifdef unix}cwstring,{$endif} SysUtils, DB, BufDataset;

var
  D: TBufDataset;

procedure Row(AId: Integer; const S: string; I: Integer; F: Double; B: Boolean);
begin
  D.Append;
  D.FieldByName('ID').AsInteger := AId;
  D.FieldByName('S').AsString := S;
  D.FieldByName('I').AsInteger := I;
  D.FieldByName('F').AsFloat := F;
  D.FieldByName('B').AsBoolean := B;
  D.FieldByName('FIRST NAME').AsString := S;
  D.Post;
end;

procedure MakeRows;
begin
  D := TBufDataset.Create(nil);
  D.FieldDefs.Add('ID', ftInteger);
  D.FieldDefs.Add('S', ftString, 20);
  D.FieldDefs.Add('I', ftInteger);
  D.FieldDefs.Add('F', ftFloat);
  D.FieldDefs.Add('B', ftBoolean);
  D.FieldDefs.Add('FIRST NAME', ftString, 20);
  D.CreateDataset;
  Row(1, 'It''s', 7, 0.5, True);
  Row(2, 'ёлка', 2, -1.5, False);
  Row(3, 'Ёлка', 0, 0, True);
  Row(4, 'a"b', -7, 1e300, False);
  Row(5, 'abc', 100, 2.5, True);
  D.Append;
  D.FieldByName('ID').AsInteger := 6;
  D.Post;
end;

procedure Show(const ALine: string);
var Ids, Options, Filter: string;
begin
  Options := Copy(ALine, 1, Pos(#9, ALine) - 1);
  Filter := Copy(ALine, Pos(#9, ALine) + 1, MaxInt);
  MakeRows;
  if Pos('i', Options) > 0 then D.FilterOptions := D.FilterOptions + [foCaseInsensitive];
  if Pos('n', Options) > 0 then D.FilterOptions := D.FilterOptions + [foNoPartialCompare];
  try
    D.Filter := Filter;
    D.Filtered := True;
    Ids := '';
    D.First;
    while not D.EOF do
    begin
      if Ids <> '' then Ids := Ids + ',';
      Ids := Ids + D.FieldByName('ID').AsString;
      D.Next;
    end;
  except
    on E: Exception do Ids := '!' + E.ClassName + ': ' + E.Message;
  end;
  WriteLn(Options, #9, Filter, #9, Ids);
end;

const
  Texts: array[0..155] of string = (
    '' + #9 + 'S = ''It''''s''',
    '' + #9 + 'S = "It''s"',
    '' + #9 + 'S = ''a"b''',
    '' + #9 + 'S = "a""b"',
    '' + #9 + 'S = ''abc',
    '' + #9 + 'S = abc''',
    '' + #9 + 'S = ''''',
    '' + #9 + 'S = ""',
    '' + #9 + 'I = 0',
    '' + #9 + 'F = 0',
    '' + #9 + 'NOT B',
    '' + #9 + 'B = TRUE',
    '' + #9 + 'B = True',
    '' + #9 + 'B = 1',
    '' + #9 + 'I > 1 AND I < 10 OR I = 100',
    '' + #9 + 'I > 1 AND (I < 10 OR I = 100)',
    '' + #9 + 'NOT I = 7',
    '' + #9 + 'NOT (I = 7)',
    '' + #9 + 'I = 1 + 2 * 3',
    '' + #9 + 'I = (1 + 2) * 3',
    '' + #9 + 'I - 1 - 1 = 5',
    '' + #9 + 'I / 2 = 3.5',
    '' + #9 + 'I / 2 = 3',
    '' + #9 + 'I / 0 = 1',
    '' + #9 + 'F / 0 > 1',
    '' + #9 + 'I * 1000000000 > 0',
    '' + #9 + '- - I = 7',
    '' + #9 + '-(I) = -7',
    '' + #9 + '--I = 7',
    '' + #9 + 'I = +7',
    '' + #9 + '+I = 7',
    '' + #9 + 'I = 1e309',
    '' + #9 + 'I < 1e309',
    '' + #9 + 'F < 1e-400',
    '' + #9 + 'I < 99999999999999999999999999999999999999',
    '' + #9 + 'I < $7FFFFFFF',
    '' + #9 + 'I = $FFFFFFFFFFFFFFFFFF',
    '' + #9 + 'S = ''abc'' + ''''',
    '' + #9 + 'S + ''x'' = ''abcx''',
    '' + #9 + 'S > ''Ё''',
    'i' + #9 + 'S = ''ЁЛКА''',
    'i' + #9 + 'S = ''ёлка''',
    '' + #9 + 'S = ''ёлка''',
    'i' + #9 + 'S < ''Ё''',
    'i' + #9 + 'S = ''Ё*''',
    '' + #9 + 'S = ''Ё*''',
    '' + #9 + 'S = ''*ка''',
    'i' + #9 + 'S = ''*КА''',
    '' + #9 + 'S = ''a*c''',
    '' + #9 + 'S = ''*b*''',
    '' + #9 + 'S = ''a?c''',
    'i' + #9 + 'S = ''*''',
    '' + #9 + 'S = ''*''',
    'n' + #9 + 'S = ''a*''',
    '' + #9 + 'S <> ''a*''',
    '' + #9 + 'S >= ''a*''',
    '' + #9 + '[FIRST NAME] = ''abc''',
    '' + #9 + '"FIRST NAME" = ''abc''',
    '' + #9 + 'FIRST NAME = ''abc''',
    '' + #9 + 'UPPER(S) = ''ЁЛКА''',
    '' + #9 + 'UPPERCASE(S) = ''ABC''',
    '' + #9 + 'LOWER(S) = ''ёлка''',
    '' + #9 + 'SUBSTR(S, 1, 2) = ''ab''',
    '' + #9 + 'SUBSTR(S, 0, 2) = ''ab''',
    '' + #9 + 'SUBSTR(S, -1, 2) = ''ab''',
    '' + #9 + 'SUBSTR(S, 2, 100) = ''bc''',
    '' + #9 + 'STR(I) = ''7''',
    '' + #9 + 'STR(F, 5, 1) = ''  0.5''',
    '' + #9 + 'STR(I, 3) = ''  7''',
    '' + #9 + 'STR(I, 3, 1) = ''  7.0''',
    '' + #9 + 'STR(F, 300, 2) = ''0.50''',
    '' + #9 + 'S = ''abc'' AND',
    '' + #9 + 'AND',
    '' + #9 + '()',
    '' + #9 + 'I = ()',
    '' + #9 + 'I =',
    '' + #9 + '= 1',
    '' + #9 + 'I == 7',
    '' + #9 + 'I != 7',
    '' + #9 + 'I <> 7',
    '' + #9 + 'I = 7 I = 7',
    '' + #9 + 'I IN (7, 2)',
    '' + #9 + 'S LIKE ''a%''',
    '' + #9 + 'I IS NULL',
    '' + #9 + 'S = ''abc'' OR',
    '' + #9 + 'I = 7;',
    '' + #9 + 'I = 7 -- c',
    '' + #9 + 'I = 7 { c }',
    '' + #9 + 'i = 7',
    '' + #9 + 's = ''abc''',
    '' + #9 + 'I' + #9 + '=' + #9 + '7',
    '' + #9 + 'I = 0x7',
    '' + #9 + 'I = 7.',
    '' + #9 + 'I = .5e1',
    '' + #9 + 'I = 7e0',
    '' + #9 + 'F = 5E-1',
    '' + #9 + 'F = 5e-1',
    '' + #9 + 'I = 1,5',
    '' + #9 + 'TRUE',
    '' + #9 + 'FALSE',
    '' + #9 + '1',
    '' + #9 + '''x''',
    '' + #9 + 'I',
    '' + #9 + ' ',
    '' + #9 + '(())',
    '' + #9 + '(I = 7)()',
    '' + #9 + 'F * F > 0',
    '' + #9 + 'F * 1e300 > 0',
    '' + #9 + '-F * 1e300 < 0',
    '' + #9 + 'F - F = 0',
    '' + #9 + 'I * I > 0',
    '' + #9 + 'SUBSTR(S, 0, 2) = ''''',
    '' + #9 + 'SUBSTR(S, 1, 0) = ''''',
    '' + #9 + 'SUBSTR(S, 1, -1) = ''''',
    '' + #9 + 'SUBSTR(S, 4, 1) = ''''',
    '' + #9 + 'SUBSTR(S, 1, 1) = ''ё''',
    '' + #9 + 'SUBSTR(S, 1, 2) = ''ё''',
    '' + #9 + 'STR(F) = ''                 0''',
    '' + #9 + 'STR(I) = ''         7''',
    '' + #9 + 'STR(I, 2) = ''-7''',
    '' + #9 + 'STR(I, 1) = ''*''',
    '' + #9 + 'STR(I, 0) = ''''',
    '' + #9 + 'STR(I, -1) = ''''',
    '' + #9 + 'STR(F, 3, 5) = ''0.5''',
    '' + #9 + 'DTOS(I) = ''1''',
    '' + #9 + 'UPPER(I) = ''1''',
    '' + #9 + 'S = ''а'' + ''bc''',
    '' + #9 + '''abc'' = S',
    '' + #9 + '''ab*'' = S',
    '' + #9 + 'S = ''*a*''',
    '' + #9 + 'S = ''ab*''',
    'i' + #9 + 'S = ''AB*''',
    'i' + #9 + 'S > ''ЁЛ''',
    'i' + #9 + 'S <= ''ёлка''',
    'i' + #9 + 'S <> ''ЁЛКА''',
    'n' + #9 + 'S = ''It''''s''',
    '' + #9 + 'S = ''It''''s*''',
    '' + #9 + 'S = ''''''''',
    '' + #9 + 'S = ''It'' + '''''''' + ''s''',
    '' + #9 + 'I = 7 AND B = B',
    '' + #9 + 'B AND B',
    '' + #9 + 'B = NOT B',
    '' + #9 + 'B <> B',
    '' + #9 + 'NOT B = B',
    '' + #9 + 'I > 5 = B',
    '' + #9 + 'I = 7 = B',
    '' + #9 + '1 = 1',
    '' + #9 + '1 < 2 AND ''a'' < ''b''',
    '' + #9 + 'I = 7 OR I = 2 OR I = 100 OR I = -7',
    '' + #9 + '(I = 7 OR I = 2) AND (B OR F < 0)',
    '' + #9 + 'I > 0 AND I < 10 AND B AND S <> ''''',
    'i' + #9 + 'S = "ЁЛКА"',
    '' + #9 + 'F / 2 = 0.25',
    '' + #9 + 'I / 2 * 2 = I',
    '' + #9 + '[S] = ''abc''',
    '' + #9 + '[I] > 5');
var
  k: Integer;
begin
  for k := Low(Texts) to High(Texts) do Show(Texts[k]);
end.
