// vprun:
// Functions that compute with integers only: recursion, mutual recursion,
// exit, div and mod of negatives, Int64 values up to the edges, conditions
// of and, or, xor and not.
program integerfunctions;
function Tak(X, Y, Z: Integer): Integer;
begin
  if Y < X then
    Result := Tak(Tak(X - 1, Y, Z), Tak(Y - 1, Z, X), Tak(Z - 1, X, Y))
  else
    Result := Z;
end;

function Ack(M, N: Integer): Integer;
begin
  if M = 0 then
    Result := N + 1
  else if N = 0 then
    Result := Ack(M - 1, 1)
  else
    Result := Ack(M - 1, Ack(M, N - 1));
end;

function Gcd(A, B: Int64): Int64;
begin
  if B = 0 then
    Result := A
  else
    Result := Gcd(B, A mod B);
end;

function Power(B: Int64; E: Integer): Int64;
var
  Half: Int64;
begin
  if E = 0 then begin
    Result := 1;
    Exit;
  end;
  Half := Power(B, E div 2);
  if E mod 2 = 0 then
    Result := Half * Half
  else
    Result := Half * Half * B;
end;

function IsOdd(N: Integer): Integer; forward;

function IsEven(N: Integer): Integer;
begin
  if N = 0 then Result := 1 else Result := IsOdd(N - 1);
end;

function IsOdd(N: Integer): Integer;
begin
  if N = 0 then Result := 0 else Result := IsEven(N - 1);
end;

function Sign(X: Integer): Integer;
const
  Zero = 0;
begin
  if X < Zero then Result := -1
  else if (X > Zero) and not (X = Zero) then Result := 1
  else Result := Zero;
end;

function Between(X, Lo, Hi: Integer): Integer;
begin
  if (X >= Lo) and (X <= Hi) or (Lo > Hi) xor (X <> X) then Result := 1 else Result := 0;
end;

function Digits(N: Int64): Integer;
begin
  if (N > -10) and (N < 10) then Result := 1 else Result := 1 + Digits(N div 10);
end;

begin
  Print(Tak(18, 12, 6));
  Print(Ack(2, 9));
  Print(Gcd(1071, 462));
  Print(Gcd(-48, 18));
  Print(Gcd(9223372036854775807, 3));
  Print(Power(3, 39));
  Print(Power(-2, 63));
  Print(IsEven(100));
  Print(IsOdd(101));
  Print(Sign(-5));
  Print(Sign(5));
  Print(Sign(0));
  Print(Between(5, 1, 10));
  Print(Between(11, 1, 10));
  Print(Between(0, 3, 1));
  Print(Digits(-9223372036854775807 - 1));
  Print(Digits(7));
end.
