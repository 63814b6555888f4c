{ Single Variant cases the operand grid does not reach: boundary values of
  negation and integer arithmetic, string ordering, NaN, Currency overflow,
  Error values, arrays in operations and VarTypeAsText of unusual codes. }
program misc;
{$mode delphi}{$codepage utf8}
uses cwstring, BaseUnix, SysUtils, Variants, Math;

{$I operands.inc}

function Ole(const S: UnicodeString): Variant;
var
  w: WideString;
begin
  w := S;
  Result := w;
end;

function Cmp(const L, R: Variant): string;
begin
  Result := BoolToStr(L = R, True) + ' ' + BoolToStr(L < R, True) + ' ' + BoolToStr(L > R, True);
end;

function V(C: Currency): Variant; overload;
begin
  Result := C;
end;

function VD(D: Double): Variant;
begin
  Result := D;
end;

function VI(I: Integer): Variant;
begin
  Result := I;
end;

function VS(const S: AnsiString): Variant;
begin
  Result := S;
end;

function Case_(I, J: Integer): string;
var
  si: SmallInt; sh: ShortInt; i32: Integer; i64: Int64; q: QWord; s: Single; c: Currency;
  A, E: Variant;
begin
  E := VarAsError(5);
  case I of
    0: begin si := -32768; A := si; Result := Show(-A); end;
    1: begin sh := -128; A := sh; Result := Show(-A); end;
    2: Result := Show(-VI(-2147483648));
    3: begin i64 := Low(Int64); A := i64; Result := Show(-A); end;
    4: begin q := 5; A := q; Result := Show(-A); end;
    5: Result := Show(-E);
    6: Result := Show(not E);
    7: Result := Show(E + VI(1));
    8: Result := BoolToStr(E = VI(1), True);
    9: begin A := VarArrayOf([1]); Result := Show(Null and A); end;
    10: begin A := VarArrayOf([1]); Result := Show(Unassigned + A); end;
    11: begin A := VarArrayOf([1]); Result := BoolToStr(A < VI(1), True); end;
    12: Result := Cmp(VS('a'), VS('B'));
    13: Result := Cmp(VS('A'), VS('a'));
    14: Result := Cmp(VS('Ёлка'), VS('елка'));
    15: Result := Cmp(VS('я'), VS('Ё'));
    16: Result := Cmp(VS('é'), VS('z'));
    17: Result := Cmp(VS(''), VS('a'));
    18: Result := Cmp(VS('a'), VS('a '));
    19: Result := Cmp(Ole('a'), VS('B'));
    20: Result := Cmp(Ole('a'), Ole('B'));
    21: Result := Cmp(Ole('я'), Ole('Ё'));
    22: Result := Cmp(Ole('Ёлка'), VS('елка'));
    23: Result := Cmp(VD(NaN), VD(NaN));
    24: Result := Cmp(VD(NaN), VI(1));
    25: Result := Cmp(VI(1), VD(NaN));
    26: Result := Show(V(900000000000000) + V(900000000000000));
    27: Result := Show(V(900000000000000) * VI(10));
    28: Result := Show(-V(900000000000000) - V(900000000000000));
    29: Result := Show(VS('Ёлка') + Ole('ёж'));
    30: Result := Show(Ole('ёж') + VS('Ёлка'));
    31: Result := Show(Null + VS('abc'));
    32: Result := Show(VS('abc') + Null);
    33: Result := Show(VI(-2147483648) - VI(1));
    34: Result := Show(VI(2147483647) * VI(2));
    35: begin i64 := High(Int64); A := i64; Result := Show(A * VI(2)); end;
    36: begin q := 18000000000000000000; A := q; Result := Show(A * Variant(Byte(200))); end;
    37: begin i64 := Low(Int64); A := i64; Result := Show(A - VI(1)); end;
    38: begin s := 0.1; A := VarAsType(VD(s), varSingle); Result := Show(A + A); end;
    39: Result := Show(VI(1) shl VI(32));
    40: begin i64 := 1; A := i64; Result := Show(A shl VI(64)); end;
    41: Result := Show(VI(-7) mod VI(3));
    42: Result := Show(VI(7) mod VI(-3));
    43: Result := Show(VD(-7.5) mod VI(2));
    44: Result := Show(VI(-2147483648) div VI(-1));
    45: Result := Show(VI(-2147483648) mod VI(-1));
    46: begin i64 := Low(Int64); A := i64; i64 := -1; Result := Show(A div Variant(i64)); end;
    47: Result := VarTypeAsText(15) + '|' + VarTypeAsText(22) + '|' + VarTypeAsText(72) + '|' +
      VarTypeAsText(257) + '|' + VarTypeAsText($4003) + '|' + VarTypeAsText($2100) + '|' +
      VarTypeAsText($6003) + '|' + VarTypeAsText($2008) + '|' + VarTypeAsText($FFF) + '|' +
      VarTypeAsText($2102) + '|' + VarTypeAsText(9) + '|' + VarTypeAsText($2000) + '|' + VarTypeAsText($1234);
    48: Result := Show(VI(-7) shr VI(1));
    49: begin i64 := -7; A := i64; Result := Show(A shr VI(1)); end;
    50: Result := Show(VarAsType(VD(0.5), varSingle) * VarAsType(VD(3), varSingle));
    51: Result := Show(VarFromDateTime(10) - VarFromDateTime(3));
    52: Result := Show(VI(3) - VarFromDateTime(1));
    53: Result := Show(VarFromDateTime(2958465) + VI(10));
    54: Result := Show(VarFromDateTime(2958465) * VI(10));
    55: Result := Show(V(2.5) - VarFromDateTime(1));
    56: Result := Show(VarFromDateTime(1) - V(2.5));
    57: Result := Show(VD(2.5) - VarFromDateTime(1));
    58: Result := Show(VS('15-3-2023') + VarFromDateTime(1));
    59: Result := BoolToStr(VS('15-3-2023') = VarFromDateTime(45000), True);
    60: Result := BoolToStr(VS('15-3-2023 12:00') > VarFromDateTime(45000), True);
    61: Result := Show(VarFromDateTime(45000) - VS('14-3-2023'));
    62: Result := Show(Variant(True) and Null);
    63: Result := Show(Null or Variant(False));
    64: Result := Show(Null and E);
    65: begin A := VarArrayOf([1]); Result := Show(A and Null); end;
    66: Result := Show(V(1) / V(3));
    67: Result := Show(V(0.0003) * V(0.5));
    68: Result := Show(V(-0.0003) * V(0.5));
    69: Result := Show(V(1) + VD(0.00005));
    70: Result := Show(V(1) + VD(0.00015));
    71: Result := Show(V(1) / VD(0.00005));
    72: Result := Show(VI(-2147483648) * VI(-1));
    73: Result := Show(not VI(-2147483648));
    74: begin si := -32768; A := si; Result := Show(not A); end;
    75: begin A := VarArrayOf([1]); Result := Show(not A); end;
    76: Result := Show(VS('2147483648') and VI(1));
    77: Result := Show(not VS('2147483648'));
    78: Result := Show(not VS('-9223372036854775808'));
    79: Result := Show(Variant(True) and VS('2147483648'));
    80: Result := Show(VS('2147483648') div Variant(True));
    81: Result := Show(VS('4294967297') div Variant(True));
    82: Result := BoolToStr(VI(2) = VS('2.0'), True);
    83: Result := BoolToStr(Ole('Ёлка') = VS('Ёлка'), True);
    84: Result := BoolToStr(Variant(True) = Ole('TRUE'), True);
    85: Result := BoolToStr(Variant(True) < VS('true'), True);
    86: Result := Show(VD(1.5) + V(1));
    87: Result := Show(VS('1E400') + V(1));
    88: Result := Show(VD(NaN) + V(1));
    89: Result := Show(V(1) * VD(Infinity));
    90: Result := Show(Variant(Word(65535)) * Variant(Word(65535)));
    91: Result := Show(Variant(LongWord(4000000000)) * Variant(LongWord(4000000000)));
    92: begin i64 := -5; A := i64; i64 := 0; Result := Show(A div Variant(i64)); end;
    93: Result := Show(VD(1.5) div VI(0));
    94: Result := Show(VD(1.5) div VD(0.4));
    95: Result := Show(V(1) / VI(0));
    96: Result := Show(VD(0) / VI(0));
    97: Result := Show(VI(0) / VI(0));
    98: Result := Show(VI(-1) / VI(0));
    99: Result := BoolToStr(VI(3) = V(3), True);
    100: Result := Show(V(1.2345) * VD(2.5));
    101: Result := Show(V(1.2345) / VI(-7));
    102: Result := Show(VD(-1e300) * V(1.2345));
    103: Result := Show(V(1) / VD(Infinity));
    104: begin c := 1.2345; i64 := High(Int64); A := i64; Result := Show(A / V(c)); end;
    105: Result := Show(VarAsType(VD(0.00005), varCurrency));
    106: Result := Show(VarAsType(VD(1.00005), varCurrency));
    107: Result := Show(VarAsType(VD(0.00025), varCurrency));
    108: Result := Show(VarFromDateTime(-693593.5) + VI(0));
    109: Result := Show(VarFromDateTime(1) + VD(-693594));
    110: Result := Show(VarFromDateTime(1) + VD(2958465.5));
    111: Result := Show(VarFromDateTime(1) + VD(2958466));
    112: Result := Show(VarAsType(VS('-5'), varByte));
    113: Result := Show(VarAsType(VS('-5'), varWord));
    114: Result := Show(VarAsType(VI(5), varUnknown));
    115: Result := Show(-VarAsType(VD(1.5), varSingle));
    116: Result := Show(VarAsType(VD(1.5), varSingle) + VarAsType(VD(1.5), varSingle));
    117: Result := IntToStr(VarType(VarAsType(VD(NaN), varDate)));
  end;
end;

var
  i: Integer;
begin
  MaskFloatTraps;
  FormatSettings.DecimalSeparator := '.';
  for i := 0 to 117 do
    RunCase('case ' + IntToStr(i) + ' -> ', Case_, i, 0);
end.
