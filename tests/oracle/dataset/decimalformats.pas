{ Display and edit texts of decimal fields under formats: a buffered
  dataset with an ftFMTBcd field of precision 30 and scale 10 and an ftBCD
  field (a Currency).  Lines:
    <field> TAB <value> TAB <format> TAB <currency flag> TAB <DisplayText> TAB <Text> }
{$mode delphi}
program decimalformats;
uses SysUtils, Classes, DB, BufDataset, FmtBCD;

const
  Formats: array[0..8] of string = ('', '#,##0.0000', '#,##0.0000000000', '0.00', '0.00;(0.00);"zero"',
    '0.00E+00', '#.##', '0', '#,##0.00 "EUR"');
  Decimals: array[0..10] of string = ('12345678901234567890.0123456789', '12345678901234567.1234567891',
    '-12345678901234567890.0123456789', '-1.005', '0.285', '2.675', '-0.00005', '0', '0.0000000001',
    '99999999999999999999.9999999999', '-0.5');
  Currencies: array[0..8] of string = ('98765432109876.5432', '922337203685477.5807', '-922337203685477.5808',
    '-1.005', '2.675', '0.285', '0.0001', '-0.0049', '0');

var
  DS: TBufDataset;
  i, j, k: Integer;
  F: TField;

procedure Show(F: TField; const V, Fmt: string; Cur: Boolean);
begin
  writeln(F.FieldName, #9, V, #9, Fmt, #9, BoolToStr(Cur, True), #9, F.DisplayText, #9, F.Text);
end;

begin
  DefaultFormatSettings.DecimalSeparator := '.';
  DefaultFormatSettings.ThousandSeparator := ',';
  DefaultFormatSettings.CurrencyString := '$';
  DefaultFormatSettings.CurrencyFormat := 0;
  DefaultFormatSettings.NegCurrFormat := 1;
  DefaultFormatSettings.CurrencyDecimals := 2;
  DS := TBufDataset.Create(nil);
  with DS.FieldDefs.AddFieldDef do begin Name := 'D'; DataType := ftFMTBcd; Size := 10; Precision := 30; end;
  with DS.FieldDefs.AddFieldDef do begin Name := 'C'; DataType := ftBCD; Size := 4; Precision := 18; end;
  DS.CreateDataset;
  DS.Open;
  for i := 0 to High(Decimals) do begin
    DS.Append;
    DS.FieldByName('D').AsString := Decimals[i];
    DS.Post;
    F := DS.FieldByName('D');
    for k := 0 to 1 do
      for j := 0 to High(Formats) do begin
        TFMTBCDField(F).Currency := k = 1;
        TFMTBCDField(F).DisplayFormat := Formats[j];
        TFMTBCDField(F).EditFormat := Formats[j];
        Show(F, Decimals[i], Formats[j], k = 1);
      end;
  end;
  for i := 0 to High(Currencies) do begin
    DS.Append;
    DS.FieldByName('C').AsString := Currencies[i];
    DS.Post;
    F := DS.FieldByName('C');
    for k := 0 to 1 do
      for j := 0 to High(Formats) do begin
        TBCDField(F).Currency := k = 1;
        TBCDField(F).DisplayFormat := Formats[j];
        TBCDField(F).EditFormat := Formats[j];
        Show(F, Currencies[i], Formats[j], k = 1);
      end;
  end;
  DS.Free;
end.
