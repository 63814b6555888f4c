{ One property value read from a stored component text, as the platform's
  reader (ObjectTextToBinary, then ReadComponent) sets it, with the UTF-8
  default code page the system's forms use.  Each line: the property, a tab,
  the value as written, a tab, and the result: the property read back
  (ordinals as numbers, enumerations and sets by name, floats with
  FloatToStr, strings as "a:" and the hex of their UTF-8 bytes, Variants as
  their type and text) or "ERR <class>: <message>". }
{$mode delphi}{$M+}
program values;
uses cwstring, SysUtils, Classes, TypInfo, Variants;
type
  TKind = (kNone, kOne, kTwo);
  TKinds = set of TKind;
  TColor = -$7FFFFFFF-1..$7FFFFFFF;
  TValues = class(TComponent)
  private
    FI: Integer; FB: Byte; FW: Word; FSh: ShortInt; FCard: Cardinal; FQ: QWord; FI64: Int64;
    FS: string; FD: Double; FSi: Single; FCu: Currency; FK: TKind; FKs: TKinds; FBo: Boolean;
    FCh: Char; FWc: WideChar; FUs: UnicodeString; FV: Variant; FCo: TColor;
  published
    property I: Integer read FI write FI;
    property B: Byte read FB write FB;
    property W: Word read FW write FW;
    property Sh: ShortInt read FSh write FSh;
    property Card: Cardinal read FCard write FCard;
    property Q: QWord read FQ write FQ;
    property I64: Int64 read FI64 write FI64;
    property S: string read FS write FS;
    property D: Double read FD write FD;
    property Si: Single read FSi write FSi;
    property Cu: Currency read FCu write FCu;
    property K: TKind read FK write FK;
    property Ks: TKinds read FKs write FKs;
    property Bo: Boolean read FBo write FBo;
    property Ch: Char read FCh write FCh;
    property Wc: WideChar read FWc write FWc;
    property Us: UnicodeString read FUs write FUs;
    property V: Variant read FV write FV;
    property Co: TColor read FCo write FCo;
  end;

const
  Colors: array[0..1] of TIdentMapEntry = ((Value: $0000FF; Name: 'clRed'), (Value: -2147483633; Name: 'clBtnFace'));
  Cases: array[0..133] of string = (
    'I 2147483647', 'I -2147483648', 'I 2147483648', 'I -2147483649', 'I $FFFFFFFF', 'I $7FFFFFFF',
    'I -$10', 'I - 5', 'I +5', 'I 1.0', 'I ''x''', 'I kOne', 'I True', 'I 00012',
    'I $0000000000000000012', 'I -0', 'I 18446744073709551615', 'I 9223372036854775808', 'I [kOne]', 'I nil',
    'B 255', 'B 256', 'B -1', 'W 70000', 'Sh -129', 'Card 4294967295', 'Card -1',
    'Q 18446744073709551615', 'Q $FFFFFFFFFFFFFFFF', 'Q -1',
    'I64 9223372036854775807', 'I64 9223372036854775808', 'I64 -9223372036854775808',
    'I64 99999999999999999999', 'I64 -18446744073709551615', 'I64 18446744073709551616',
    'I64 -9223372036854775809', 'I64 12', 'I64 1.5',
    'D 1.5', 'D .5', 'D 1.', 'D -1.5E-3', 'D 1e5', 'D 5E+2', 'D 3', 'D -3', 'D $10', 'D ''x''',
    'D 1.5.5', 'D 1E400', 'D 1E-400', 'D 1.5E', 'D 1.5s', 'D 1.5c', 'D 1.5d', 'D -0', 'D 00012', 'D 12x',
    'D 18446744073709551615', 'D 9223372036854775808', 'D kOne',
    'Si 1.1', 'Cu 1.23456', 'Cu 12', 'Cu 1.5c',
    'K kTwo', 'K KTWO', 'K 1', 'K kBad', 'K ''kOne''', 'K True', 'K [kOne]',
    'Ks [kOne, kTwo]', 'Ks []', 'Ks [ kOne ]', 'Ks [kOne,]', 'Ks [1]', 'Ks kOne', 'Ks [kOne kTwo]', 'Ks [KTWO,kone]',
    'Bo True', 'Bo false', 'Bo 1', 'Bo 0', 'Bo Yes', 'Bo ''True''',
    'Ch ''x''', 'Ch #65', 'Ch ''xy''', 'Ch ''''', 'Ch 65', 'Ch #200',
    'Wc #1055', 'Wc ''x''', 'Wc #65#66',
    'S ''a''''b''', 'S ''a'' + ''b''', 'S ''a''#65''b''', 'S #65#66', 'S ''''', 'S ''Привет''',
    'S #1055#1088', 'S ''П''#1088''и''', 'S #200', 'S #255', 'S #128', 'S #127', 'S ''x''#0''y''',
    'S #$41', 'S Ident', 'S 12', 'S 1.5', 'S #55357#56832', 'S #55357''x''', 'S #56832',
    'S ''a'' + #66 + ''c''', 'S ''a'' +', 'S ''a'' + 12',
    'Us ''x''#1055', 'Us #1055#200',
    'V 12', 'V 1.5', 'V ''abc''', 'V True', 'V kOne', 'V [kOne]', 'V 99999999999', 'V nil', 'V -2147483648',
    'Co clRed', 'Co CLBTNFACE', 'Co clNope', 'Co 255');

function IdentToColor(const Ident: string; var Color: LongInt): Boolean;
begin
  Result := IdentToInt(Ident, Color, Colors);
end;

function ColorToIdent(Color: LongInt; var Ident: string): Boolean;
begin
  Result := IntToIdent(Color, Ident, Colors);
end;

function Hex(const S: RawByteString): string;
var i: Integer;
begin
  Result := '';
  for i := 1 to Length(S) do Result := Result + IntToHex(Ord(S[i]), 2);
end;

function Shown(C: TValues; PI: PPropInfo): string;
begin
  case PI^.PropType^.Kind of
    tkInteger, tkChar, tkWChar, tkBool: Result := IntToStr(GetOrdProp(C, PI));
    tkEnumeration: Result := GetEnumProp(C, PI);
    tkSet: Result := GetSetProp(C, PI, True);
    tkInt64: Result := IntToStr(GetInt64Prop(C, PI));
    tkQWord: Result := UIntToStr(QWord(GetInt64Prop(C, PI)));
    tkFloat: Result := FloatToStr(GetFloatProp(C, PI));
    tkAString: Result := 'a:' + Hex(GetStrProp(C, PI));
    tkUString: Result := 'a:' + Hex(UTF8Encode(GetUnicodeStrProp(C, PI)));
    tkVariant: Result := VarTypeAsText(VarType(C.V)) + ' ' + VarToStr(C.V);
  else Result := '?';
  end;
end;

procedure Run(const Prop, Value: string);
var Text: TStringStream; Bin: TMemoryStream; C: TValues; R: string;
begin
  Text := TStringStream.Create('object X: TValues'#10'  ' + Prop + ' = ' + Value + #10'end'#10);
  Bin := TMemoryStream.Create;
  C := TValues.Create(nil);
  try
    try
      ObjectTextToBinary(Text, Bin);
      Bin.Position := 0;
      Bin.ReadComponent(C);
      R := Shown(C, GetPropInfo(C, Prop));
    except
      on E: Exception do R := 'ERR ' + E.ClassName + ': ' + StringReplace(E.Message, #10, ' ', [rfReplaceAll]);
    end;
    writeln(Prop, #9, Value, #9, R);
  finally
    C.Free;
    Text.Free;
    Bin.Free;
  end;
end;

var i, p: Integer;
begin
  DefaultSystemCodePage := CP_UTF8;
  RegisterIntegerConsts(TypeInfo(TColor), IdentToColor, ColorToIdent);
  RegisterClasses([TValues]);
  for i := Low(Cases) to High(Cases) do
  begin
    p := Pos(' ', Cases[i]);
    Run(Copy(Cases[i], 1, p - 1), Copy(Cases[i], p + 1, MaxInt));
  end;
end.
