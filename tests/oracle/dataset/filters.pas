{ Filter texts of the buffered dataset: six rows (the sixth all Null but its
  ID) of a text, an integer, an Int64, a float, a Boolean and a date field;
  for each filter options value and each filter text a line
  "OPTIONS<tab>FILTER<tab>the IDs of the rows kept" or, when the text or a
  row raised, "!Class: message".  The options are "" (none), "i"
  (foCaseInsensitive), "n" (foNoPartialCompare) and "in". }
{$mode delphi}{$H+}
program filters;
uses {$ifdef unix}cwstring,{$endif} SysUtils, DB, BufDataset;

var
  D: TBufDataset;

procedure Row(AId: Integer; const S: string; I: Integer; L: Int64; F: Double; B: Boolean; ADay: Integer);
begin
  D.Append;
  D.FieldByName('ID').AsInteger := AId;
  D.FieldByName('S').AsString := S;
  D.FieldByName('I').AsInteger := I;
  D.FieldByName('L').AsLargeInt := L;
  D.FieldByName('F').AsFloat := F;
  D.FieldByName('B').AsBoolean := B;
  D.FieldByName('D').AsDateTime := EncodeDate(2024, 1, ADay);
  D.Post;
end;

procedure Show(const AOptions, AFilter: string);
var Ids: string;
begin
  D.Filtered := False;
  D.Filter := '';
  D.FilterOptions := [];
  if Pos('i', AOptions) > 0 then D.FilterOptions := D.FilterOptions + [foCaseInsensitive];
  if Pos('n', AOptions) > 0 then D.FilterOptions := D.FilterOptions + [foNoPartialCompare];
  try
    D.Filter := AFilter;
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
  WriteLn(AOptions, #9, AFilter, #9, Ids);
end;

const
  Texts: array[0..16] of string = (
    'S = ''Анна''', 'S = ''анна''', 'S = ''BORIS''', 'S <> ''Анна''', 'S < ''b''', 'S < ''B''', 'S >= ''Вера''',
    'S <= ''boris''', 'S = ''b*''', 'S = ''B*''', 'S = ''*ра''', 'S = ''*нн*''', 'S = ''*НН*''', 'S = ''а*''',
    'S = ''''', 'S = ''*''', 'S = ''**''');
  Numbers: array[0..22] of string = (
    'I = -2147483648', 'I = 2147483647', 'I > -1', 'I < 0', '-I > 0', 'I - -1 = 8', 'I > - 1',
    'F < -0.000000005', 'F > -1', 'F = 0.5', 'F < -1', '-F > 1', 'F * 2 = 1', '(F) < (-1)',
    'L > 0', 'L < 0', 'L = I', 'B', 'NOT B', 'B AND I > 0', 'B OR F > 0',
    'DTOS(D) > ''20240102''', 'ID > 2 AND ID < 5');
var
  k: Integer;
begin
  D := TBufDataset.Create(nil);
  D.FieldDefs.Add('ID', ftInteger);
  D.FieldDefs.Add('S', ftString, 20);
  D.FieldDefs.Add('I', ftInteger);
  D.FieldDefs.Add('L', ftLargeint);
  D.FieldDefs.Add('F', ftFloat);
  D.FieldDefs.Add('B', ftBoolean);
  D.FieldDefs.Add('D', ftDate);
  D.CreateDataset;
  Row(1, 'Анна', 7, 3000000000, -0.00000001, True, 1);
  Row(2, 'boris', -2147483648, -3000000000, 0.5, False, 2);
  Row(3, 'Вера', 2147483647, 5, -1.5, True, 3);
  Row(4, 'bОРИС', 0, 0, 1e300, False, 4);
  Row(5, 'АННА', 5, -7, 0, True, 5);
  D.Append;
  D.FieldByName('ID').AsInteger := 6;
  D.Post;
  for k := Low(Texts) to High(Texts) do
  begin
    Show('', Texts[k]);
    Show('i', Texts[k]);
    Show('n', Texts[k]);
    Show('in', Texts[k]);
  end;
  for k := Low(Numbers) to High(Numbers) do Show('', Numbers[k]);
  D.Free;
end.
