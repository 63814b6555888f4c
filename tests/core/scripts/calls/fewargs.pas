// vprun:
program p;
type
  TBox = class
  public
    Tag: String;
    function Join(A: Integer; const S: String; D: Double): String;
  end;
// Up to four arguments by value are read before the callee's frame begins:
// an argument that calls the callee itself sees the outer activation's
// parameters, and the outer activation gets its own back.
function Mix(N: Integer; S: String; D: Double; V: Variant): String;
var Here: String;
begin
  Here := S + '/' + IntToStr(N);
  if N <= 0 then
    Result := Here + ' ' + FloatToStr(D) + ' ' + VarToStr(V)
  else
    Result := Mix(N - 1, Mix(N - 1, S + 'a', D * 2, 'inner'), D + 0.5, N) + ' <' + Here + '>';
end;
// An Integer parameter keeps an Int64 too wide for it; a Variant keeps a text.
function Pair(A: Integer; B: Variant): String;
begin
  Result := IntToStr(A) + ':' + VarToStr(B);
end;
// Arguments are evaluated left to right, once each.
var Counter: Integer;
function Tick: Integer;
begin
  Counter := Counter + 1;
  Result := Counter;
end;
function Four(A, B, C, D: Integer): String;
begin
  Result := IntToStr(A) + ' ' + IntToStr(B) + ' ' + IntToStr(C) + ' ' + IntToStr(D);
end;
function Swap3(X, Y, Z: Integer; Depth: Integer): String;
begin
  if Depth = 0 then
    Result := IntToStr(X) + ' ' + IntToStr(Y) + ' ' + IntToStr(Z)
  else
    Result := Swap3(Y, Z, X, Depth - 1) + ' | ' + IntToStr(X) + ' ' + IntToStr(Y) + ' ' + IntToStr(Z);
end;
function TBox.Join(A: Integer; const S: String; D: Double): String;
begin
  if A > 0 then
    Result := Tag + IntToStr(A) + S + Join(A - 1, S + '.', D / 2)
  else
    Result := Tag + FloatToStr(D);
end;
var
  Big: Int64;
  B: TBox;
begin
  Print(Mix(2, 'x', 1, 'v'));
  Big := 4294967296 + 5;
  Print(Pair(Big, 'тест'));
  Print(Pair(-2147483647 - 1, 2.5));
  Print(Four(Tick, Tick, Tick * 10, Tick));
  Print(Swap3(1, 2, 3, 3));
  B := TBox.Create;
  B.Tag := '#';
  Print(B.Join(3, 's', 8));
  B.Free;
end.
