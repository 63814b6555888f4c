{ Properties as Variants: GetPropValue (with and without PreferStrings),
  SetPropValue from Variants of several types, GetVariantProp and
  SetVariantProp.  Each line gives the resulting value and its Variant type,
  or the exception. }
program propvalue;
{$mode delphi}
uses TypInfo, SysUtils, Classes, Variants;
type
  TAlign = (alNone, alTop, alBottom, alLeft, alRight, alClient);
  TFontStyle = (fsBold, fsItalic, fsUnderline, fsStrikeOut);
  TFontStyles = set of TFontStyle;
  TFoo = class(TComponent)
  private
    FStyles: TFontStyles; FAlign: TAlign; FFlag: Boolean; FCount: Integer; FCap: string;
    FLink: TComponent; FOnChange: TNotifyEvent; FCh: Char; FW: WideChar; FRatio: Double;
    FV: Variant; FCard: Cardinal; FBig: Int64; FQ: QWord; FCur: Currency; FSgl: Single;
    FU: UnicodeString; FDate: TDateTime; FB: Byte; FWO: Integer; FSm: SmallInt;
  published
    property Styles: TFontStyles read FStyles write FStyles;
    property Align: TAlign read FAlign write FAlign;
    property Flag: Boolean read FFlag write FFlag;
    property Count: Integer read FCount write FCount;
    property Cap: string read FCap write FCap;
    property Link: TComponent read FLink write FLink;
    property OnChange: TNotifyEvent read FOnChange write FOnChange;
    property Ch: Char read FCh write FCh;
    property W: WideChar read FW write FW;
    property Ratio: Double read FRatio write FRatio;
    property V: Variant read FV write FV;
    property Card: Cardinal read FCard write FCard;
    property Big: Int64 read FBig write FBig;
    property Q: QWord read FQ write FQ;
    property Cur: Currency read FCur write FCur;
    property Sgl: Single read FSgl write FSgl;
    property U: UnicodeString read FU write FU;
    property Date: TDateTime read FDate write FDate;
    property B: Byte read FB write FB;
    property Sm: SmallInt read FSm write FSm;
    property WO: Integer write FWO;
  end;

var f: TFoo; v: Variant;

function Show(const V: Variant): string;
begin
  Result := VarToStr(V) + ' (' + VarTypeAsText(VarType(V)) + ')';
end;

procedure PV(const N: string; Pref: Boolean);
begin
  Write('GetPropValue ', N, ' ', BoolToStr(Pref, True), ' = ');
  try
    v := GetPropValue(f, N, Pref);
    Writeln(Show(v));
  except on E: Exception do Writeln('! ', E.ClassName, ': ', E.Message); end;
end;

procedure SPV(const N: string; const Val: Variant);
begin
  Write('SetPropValue ', N, ' ', Show(Val), ' = ');
  try
    SetPropValue(f, N, Val);
    Writeln(Show(GetPropValue(f, N, True)));
  except on E: Exception do Writeln('! ', E.ClassName, ': ', E.Message); end;
end;

begin
  f := TFoo.Create(nil);
  f.Styles := [fsBold, fsUnderline]; f.Align := alRight; f.Flag := True; f.Count := 5; f.Cap := 'x';
  f.Ch := 'q'; f.W := WideChar($416); f.Ratio := 0.25; f.V := Null; f.Card := 4000000000; f.Big := -(Int64(1) shl 40);
  f.Q := QWord($FFFFFFFFFFFFFFFF); f.Cur := 12.5; f.Sgl := 0.5; f.U := 'Юникод'; f.Date := 45000.25; f.B := 200; f.Sm := -3;
  PV('Styles', True); PV('Styles', False); PV('Align', True); PV('Align', False); PV('Flag', True); PV('Flag', False);
  PV('Count', True); PV('Cap', True); PV('Ch', True); PV('W', True); PV('Ratio', True); PV('V', True);
  PV('Card', True); PV('Big', True); PV('Q', True); PV('Cur', True); PV('Sgl', True); PV('U', True);
  PV('Date', True); PV('B', True); PV('Sm', True); PV('Link', True); PV('OnChange', True); PV('WO', True); PV('Nope', True);
  f.V := Unassigned; PV('V', True);
  f.Styles := []; PV('Styles', True);
  SPV('Styles', '[fsItalic]'); SPV('Styles', 'fsBold,fsItalic'); SPV('Styles', 5); SPV('Styles', '5'); SPV('Styles', 'fsNope');
  SPV('Align', 'alTop'); SPV('Align', 'ALLEFT'); SPV('Align', 3); SPV('Align', '3'); SPV('Align', 2.6); SPV('Align', 99); SPV('Align', -1); SPV('Align', True);
  SPV('Flag', True); SPV('Flag', False); SPV('Flag', 'True'); SPV('Flag', 'false'); SPV('Flag', 1); SPV('Flag', 0); SPV('Flag', 'yes');
  SPV('Flag', '1'); SPV('Flag', 5); SPV('Flag', -1);
  SPV('Count', '17'); SPV('Count', 3.7); SPV('Count', 2.5); SPV('Count', 3.5); SPV('Count', 'abc'); SPV('Count', ' 12'); SPV('Count', '$10');
  SPV('Count', Null); SPV('Count', Unassigned); SPV('Count', True); SPV('Count', Int64(1) shl 40); SPV('Count', -2147483648.0);
  SPV('B', 255); SPV('B', 256); SPV('B', -1); SPV('Sm', -32768); SPV('Sm', 40000);
  SPV('Card', 4294967295.0); SPV('Card', 5); SPV('Card', -1);
  SPV('Big', '123456789012'); SPV('Big', 1.5E15); SPV('Big', 'x');
  SPV('Q', '18446744073709551615'); SPV('Q', 7);
  SPV('Cap', 12); SPV('Cap', 1.5); SPV('Cap', True); SPV('Cap', Null); SPV('Cap', Unassigned);
  SPV('U', 'Ёж'); SPV('U', 3);
  SPV('Ch', 'Z'); SPV('Ch', 66); SPV('Ch', 300);
  SPV('W', 1046); SPV('W', 'Ж');
  SPV('Ratio', '1.5'); SPV('Ratio', 3); SPV('Ratio', 'x'); SPV('Ratio', True); SPV('Ratio', Null);
  SPV('Cur', 1.23456); SPV('Cur', '2.5'); SPV('Sgl', 0.1); SPV('Date', 45000.5); SPV('Date', '2023-01-01');
  SPV('V', 3.5); SPV('V', 'str'); SPV('V', Null);
  SPV('Link', 0); SPV('Link', Null); SPV('OnChange', Null);
  SPV('Nope', 1);
  v := 7; SetVariantProp(f, 'V', v); Writeln('GetVariantProp V = ', Show(GetVariantProp(f, 'V')));
  SetVariantProp(f, 'V', 'text'); Writeln('GetVariantProp V = ', Show(GetVariantProp(f, 'V')));
  f.Free;
end.
