// vprun:
program p;
type
  TColorKind = (ckRed, ckGreen, ckBlue);
  TKinds = set of TColorKind;
  TNumber = Integer;
var
  n: TNumber = 41;
  k: TColorKind = ckBlue;
  s: set of 0..9;
  a: array[1..3] of Integer;
const
  Big = 2147483648;
  Hex = $FF;
  Joined = 'Line' #65 'B';
  Half = 1 / 2;
procedure Show(const Title: String; Value: Variant = 'nothing');
begin
  Print(Title + ': ' + IntToStr(VarType(Value)) + ' ' + VarToStr(Value));
end;
function Twice(X: Integer): Integer; forward;
function Twice(X: Integer): Integer;
begin
  Result := X * 2;
end;
begin
  n := n + 1;
  Show('n', n);
  Show('k', k);
  Show('Big', Big);
  Show('Hex', Hex);
  Show('Joined', Joined);
  Show('Half', Half);
  Show('default');
  Show('Twice', Twice(21));
  Show('ckGreen', ckGreen);
  a[2] := 7;
  Show('a[2]', a[2]);
end.
