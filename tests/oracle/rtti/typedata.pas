{ Type information of the platform's simple types and of enumerations, sets
  and method types: kind, ordinal type and range, float type, names. }
program typedata;
{$mode delphi}
uses TypInfo, SysUtils, Classes;
type
  TFontStyle = (fsBold, fsItalic, fsUnderline, fsStrikeOut);
  TFontStyles = set of TFontStyle;
  TCloseQueryEvent = procedure(Sender: TObject; var CanClose: Boolean) of object;
  TGetTextEvent = function(Sender: TObject; const S: string; out N: Integer): string of object;

procedure Show(p: PTypeInfo);
var d: PTypeData; i: Integer;
begin
  d := GetTypeData(p);
  Write(p^.Name, ' ', GetEnumName(TypeInfo(TTypeKind), Ord(p^.Kind)));
  case p^.Kind of
    tkInteger, tkChar, tkWChar, tkEnumeration, tkBool:
      Write(' ', GetEnumName(TypeInfo(TOrdType), Ord(d^.OrdType)), ' ', d^.MinValue, '..', d^.MaxValue);
    tkInt64: Write(' ', d^.MinInt64Value, '..', d^.MaxInt64Value);
    tkQWord: Write(' ', d^.MinQWordValue, '..', d^.MaxQWordValue);
    tkFloat: Write(' ', GetEnumName(TypeInfo(TFloatType), Ord(d^.FloatType)));
    tkSet: Write(' of ', d^.CompType^.Name);
    tkMethod: Write(' ', GetEnumName(TypeInfo(TMethodKind), Ord(d^.MethodKind)));
  end;
  if p^.Kind in [tkEnumeration, tkBool] then begin
    Write(' [');
    for i := d^.MinValue to d^.MaxValue do begin
      if i > d^.MinValue then Write(',');
      Write(GetEnumName(p, i));
    end;
    Write(']');
  end;
  Writeln;
end;

var k: TTypeKind;
begin
  Write('TTypeKind');
  for k := Low(TTypeKind) to High(TTypeKind) do Write(' ', Ord(k), '=', GetEnumName(TypeInfo(TTypeKind), Ord(k)));
  Writeln;
  Show(TypeInfo(TOrdType)); Show(TypeInfo(TFloatType)); Show(TypeInfo(TMethodKind)); Show(TypeInfo(TParamFlag));
  Show(TypeInfo(ShortInt)); Show(TypeInfo(Byte)); Show(TypeInfo(SmallInt)); Show(TypeInfo(Word));
  Show(TypeInfo(Integer)); Show(TypeInfo(Cardinal)); Show(TypeInfo(Int64)); Show(TypeInfo(QWord));
  Show(TypeInfo(Boolean)); Show(TypeInfo(Char)); Show(TypeInfo(WideChar));
  Show(TypeInfo(Single)); Show(TypeInfo(Double)); Show(TypeInfo(Extended)); Show(TypeInfo(Currency));
  Show(TypeInfo(TDateTime)); Show(TypeInfo(TDate)); Show(TypeInfo(TTime));
  Show(TypeInfo(string)); Show(TypeInfo(UnicodeString)); Show(TypeInfo(WideString));
  Show(TypeInfo(TObject)); Show(TypeInfo(TNotifyEvent)); Show(TypeInfo(TCloseQueryEvent)); Show(TypeInfo(TGetTextEvent));
  Show(TypeInfo(TFontStyles)); Show(TypeInfo(TOperation));
  Writeln('GetEnumValue ', GetEnumValue(TypeInfo(TFontStyle), 'FSITALIC'), ' ', GetEnumValue(TypeInfo(TFontStyle), 'fsNone'), ' ',
    GetEnumValue(TypeInfo(Boolean), 'true'), ' ', GetEnumValue(TypeInfo(Boolean), 'FALSE'));
  Writeln('GetEnumNameCount ', GetEnumNameCount(TypeInfo(TFontStyle)), ' ', GetEnumNameCount(TypeInfo(Boolean)));
end.
