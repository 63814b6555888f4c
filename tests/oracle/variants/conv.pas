{ Conversions of Variant values: VarAsType to every type, the implicit
  conversions a Pascal assignment makes, VarToStr, the VarIs* tests and
  VarTypeAsText.  Runs twice: with DecimalSeparator '.' and with ','. }
program conv;
{$mode delphi}{$codepage utf8}
uses cwstring, BaseUnix, SysUtils, Variants, Math;

{$I operands.inc}

const
  ExtraStrings: array[0..33] of string = ('1,5', 'false', 'FALSE', 'yes', '1e3', '1E400', '2147483648',
    '-2147483649', '9223372036854775807', '9223372036854775808', '-9223372036854775808',
    '18446744073709551615', '0x10', '&17', '%101', '300', '-1', '  5', '5  ', '+7', '.5', '5.',
    'NaN', 'Inf', '-0', '1.23455', '1.23465', '1 000', '65535.5', '32767.5', '2.5', '3.5', '-2.5', '0.00005');
  ExtraDoubles: array[0..15] of Double = (0.5, 1.5, -0.5, -1.5, 3.5, 32767.5, 32768, -32769, 65535.6,
    2147483647.5, 2147483648.0, -2147483648.5, 1e20, 1e-20, 922337203685477.5807, 123456.78915);
  ExtraInts: array[0..7] of Int64 = (-1, 127, 128, 255, 256, -32768, 65536, -2147483648);

  TypeCodes: array[0..16] of Integer = (varEmpty, varNull, varSmallint, varInteger, varSingle,
    varDouble, varCurrency, varDate, varOleStr, varBoolean, varShortInt, varByte, varWord,
    varLongWord, varInt64, varQWord, varString);

var
  AllNames: array of string;
  AllValues: array of Variant;
  CurConv: Integer;

procedure Add(const AName: string; const AValue: Variant);
begin
  SetLength(AllNames, Length(AllNames) + 1);
  SetLength(AllValues, Length(AllValues) + 1);
  AllNames[High(AllNames)] := AName;
  AllValues[High(AllValues)] := AValue;
end;

function B(X: Boolean): string;
begin
  if X then Result := '1' else Result := '0';
end;

const
  ConvCount = 17 + 11;
  ConvNames: array[0..10] of string = ('Int64', 'Integer', 'QWord', 'Double', 'Currency',
    'Boolean', 'String', 'WideString', 'VarToStr', 'VarToStrDef', 'Is');

function Convert(I, J: Integer): string;
var
  V: Variant;
  i64: Int64; i32: Integer; q: QWord; d: Double; c: Currency;
  bo: Boolean; s: string; ws: WideString;
begin
  V := AllValues[I];
  if CurConv < 17 then
    Exit(Show(VarAsType(V, TypeCodes[CurConv])));
  case CurConv - 17 of
    0: begin i64 := V; Result := IntToStr(i64); end;
    1: begin i32 := V; Result := IntToStr(i32); end;
    2: begin q := V; Result := IntToStr(q); end;
    3: begin d := V; Result := FloatToStr(d); end;
    4: begin c := V; Result := IntToStr(PInt64(@c)^) + ' (x10000)'; end;
    5: begin bo := V; Result := BoolToStr(bo, True); end;
    6: begin s := V; Result := '[' + s + ']'; end;
    7: begin ws := V; Result := '[' + UTF8Encode(ws) + ']'; end;
    8: Result := '[' + VarToStr(V) + ']';
    9: Result := '[' + VarToStrDef(V, '<def>') + ']';
    10: Result := 'null=' + B(VarIsNull(V)) + ' empty=' + B(VarIsEmpty(V)) + ' clear=' + B(VarIsClear(V)) +
      ' str=' + B(VarIsStr(V)) + ' numeric=' + B(VarIsNumeric(V)) + ' ordinal=' + B(VarIsOrdinal(V)) +
      ' float=' + B(VarIsFloat(V)) + ' array=' + B(VarIsArray(V)) + ' type=' + VarTypeAsText(VarType(V));
  end;
end;

function ConvName(K: Integer): string;
begin
  if K < 17 then
    Result := 'AsType(' + VarTypeAsText(TypeCodes[K]) + ')'
  else
    Result := ConvNames[K - 17];
end;

{ String to date conversions depend on today's date when the text has no
  year; those cases are left out, and so is the text of a NaN date. }
function DateDependent(const AName: string; K: Integer): Boolean;
begin
  Result := ((K < 17) and (TypeCodes[K] = varDate)) and
    ((AName = 'Double(NaN)') or (AName = 'String(12)') or (AName = 'OleStr(3)') or (AName = 'String(-1)') or
     (AName = 'String(300)') or (AName = 'String(  5)') or (AName = 'String(5  )') or
     (AName = 'String(+7)') or (AName = 'String(-0)') or (AName = 'String(1 000)') or
     (AName = 'String(0x10)') or (AName = 'String(2147483648)'));
end;

procedure RunAll;
var
  i: Integer;
begin
  for i := 0 to High(AllValues) do
    for CurConv := 0 to ConvCount - 1 do
      if not DateDependent(AllNames[i], CurConv) then
        RunCase(AllNames[i] + ' ' + ConvName(CurConv) + ' -> ', Convert, i, 0);
end;

var
  i: Integer;
  u: WideString;
begin
  MaskFloatTraps;
  InitOperands;
  for i := 0 to OperandCount - 1 do
    Add(Names[i], Values[i]);
  for i := 0 to High(ExtraStrings) do
    Add('String(' + ExtraStrings[i] + ')', AnsiString(ExtraStrings[i]));
  for i := 0 to High(ExtraDoubles) do
    Add('Double(' + FloatToStr(ExtraDoubles[i]) + ')', ExtraDoubles[i]);
  for i := 0 to High(ExtraInts) do
    Add('Int64(' + IntToStr(ExtraInts[i]) + ')', ExtraInts[i]);
  Add('Double(NaN)', NaN);
  Add('Double(+Inf)', Infinity);
  Add('Single(1e30)', VarAsType(1e30, varSingle));
  Add('Date(-1.25)', VarFromDateTime(-1.25));
  Add('Date(0)', VarFromDateTime(0));
  Add('Currency(-2.5)', Currency(-2.5));
  Add('Currency(922337203685477.5807)', Currency(922337203685477.5807));
  u := 'Привет'; Add('OleStr(Привет)', u);
  Add('String(Ёлка)', AnsiString('Ёлка'));
  Add('Error(5)', VarAsError(5));
  FormatSettings.DecimalSeparator := '.';
  writeln('[DecimalSeparator .]');
  RunAll;
  FormatSettings.DecimalSeparator := ',';
  FormatSettings.ThousandSeparator := '.';
  writeln('[DecimalSeparator ,]');
  RunAll;
end.
