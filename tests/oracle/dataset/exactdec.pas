{ The exact decimal field: a buffered dataset with one ftFMTBcd field of
  precision 12 and scale 6; for each write (as in conversions.pas), under the
  decimal separator "." and then ",", the reads.  Then the rows 1.234567,
  10.5, 9.75, -100.000001 sorted by the field, and Locate of 9.75. }
{$mode delphi}
program exactdec;
uses SysUtils, Classes, DB, BufDataset, Variants, FmtBCD;

var
  DS: TBufDataset;

function Err(E: Exception): string;
begin
  Result := '!' + E.ClassName + ': ' + E.Message;
end;

function Reads(F: TField): string;
var s: string; v: Variant;
  procedure Add(const X: string);
  begin
    s := s + #9 + X;
  end;
begin
  s := '';
  try Add(F.AsString); except on E: Exception do Add(Err(E)); end;
  try Add(IntToStr(F.AsInteger)); except on E: Exception do Add(Err(E)); end;
  try Add(IntToStr(F.AsLargeInt)); except on E: Exception do Add(Err(E)); end;
  try Add(FloatToStr(F.AsFloat)); except on E: Exception do Add(Err(E)); end;
  try Add(BoolToStr(F.AsBoolean, True)); except on E: Exception do Add(Err(E)); end;
  try Add(CurrToStr(F.AsCurrency)); except on E: Exception do Add(Err(E)); end;
  try
    v := F.AsVariant;
    Add(IntToStr(VarType(v)) + ':' + VarToStr(v));
  except on E: Exception do Add(Err(E)); end;
  try Add(F.DisplayText); except on E: Exception do Add(Err(E)); end;
  try Add(F.Text); except on E: Exception do Add(Err(E)); end;
  try Add(BoolToStr(F.IsNull, True)); except on E: Exception do Add(Err(E)); end;
  Result := s;
end;

type
  TWrite = record
    Name: string;
    Kind: Integer;
    S: string;
    I: Int64;
    D: Double;
  end;

const
  Writes: array[0..20] of TWrite = (
    (Name: 'none'; Kind: 0),
    (Name: 'AsString 1.234567'; Kind: 1; S: '1.234567'),
    (Name: 'AsString 1,234567'; Kind: 1; S: '1,234567'),
    (Name: 'AsString -100.000001'; Kind: 1; S: '-100.000001'),
    (Name: 'AsString 10.50'; Kind: 1; S: '10.50'),
    (Name: 'AsString 1.2345678'; Kind: 1; S: '1.2345678'),
    (Name: 'AsString 123456789.5'; Kind: 1; S: '123456789.5'),
    (Name: 'AsString abc'; Kind: 1; S: 'abc'),
    (Name: 'AsString empty'; Kind: 1; S: ''),
    (Name: 'AsInteger 7'; Kind: 2; I: 7),
    (Name: 'AsLargeInt 5e10'; Kind: 3; I: 50000000000),
    (Name: 'AsFloat 2.5'; Kind: 4; D: 2.5),
    (Name: 'AsFloat 9.75'; Kind: 4; D: 9.75),
    (Name: 'AsFloat 0.1'; Kind: 4; D: 0.1),
    (Name: 'AsFloat 1e20'; Kind: 4; D: 1e20),
    (Name: 'AsFloat -0.0000005'; Kind: 4; D: -0.0000005),
    (Name: 'AsCurrency 1.2345'; Kind: 7; D: 1.2345),
    (Name: 'Value Null'; Kind: 8),
    (Name: 'Value 42'; Kind: 9; I: 42),
    (Name: 'Value 2.25'; Kind: 11; D: 2.25),
    (Name: 'Text 17.5'; Kind: 10; S: '17.5'));

procedure DoWrite(F: TField; const W: TWrite);
begin
  case W.Kind of
    1: F.AsString := W.S;
    2: F.AsInteger := W.I;
    3: F.AsLargeInt := W.I;
    4: F.AsFloat := W.D;
    7: F.AsCurrency := W.D;
    8: F.Value := Null;
    9: F.Value := W.I;
    10: F.Text := W.S;
    11: F.Value := W.D;
  end;
end;

var
  w, pass: Integer;
  F: TField;
  line: string;
  vals: array[0..3] of string = ('1.234567', '10.5', '9.75', '-100.000001');
begin
  ThousandSeparator := ' ';
  CurrencyString := '$';
  DS := TBufDataset.Create(nil);
  DS.FieldDefs.Add('ID', ftInteger);
  DS.FieldDefs.Add('RATE', ftFMTBcd, 6);
  DS.FieldDefs[1].Precision := 12;
  DS.CreateDataset;
  F := DS.FieldByName('RATE');
  writeln(F.ClassName, ' size ', F.Size, ' datasize ', F.DataSize, ' precision ', TFMTBCDField(F).Precision);
  for pass := 0 to 1 do
  begin
    if pass = 0 then DecimalSeparator := '.' else DecimalSeparator := ',';
    for w := Low(Writes) to High(Writes) do
    begin
      DS.Append;
      line := DecimalSeparator + #9 + Writes[w].Name + #9;
      try
        DoWrite(F, Writes[w]);
        line := line + 'ok';
      except on E: Exception do line := line + Err(E); end;
      writeln(line, Reads(F));
      DS.Cancel;
    end;
  end;
  DecimalSeparator := '.';
  for w := 0 to 3 do
  begin
    DS.Append;
    DS.FieldByName('ID').AsInteger := w + 1;
    F.AsString := vals[w];
    DS.Post;
  end;
  DS.IndexFieldNames := 'RATE';
  DS.First;
  line := 'sorted:';
  while not DS.EOF do
  begin
    line := line + ' ' + DS.FieldByName('ID').AsString;
    DS.Next;
  end;
  writeln(line);
  writeln('locate 9.75: ', DS.Locate('RATE', 9.75, []), ' ', DS.FieldByName('ID').AsString);
  writeln('locate 10.5 text: ', DS.Locate('RATE', '10.5', []), ' ', DS.FieldByName('ID').AsString);
  DS.Free;
end.
