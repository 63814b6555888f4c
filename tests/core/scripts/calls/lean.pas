// vprun:
// Routines called the lean way (plain locals, arguments by value): locals
// come back after a recursive call also when it raised or exited early, an
// argument that does not convert raises in the caller, and runaway
// recursion is an error the script catches.
program lean;
function Down(N: Integer; S: String): String;
var T: String;
begin
  T := S + IntToStr(N);
  if N = 0 then
    Result := T
  else begin
    Result := Down(N - 1, T + ',');
    Result := Result + '|' + T;
  end;
end;
function Boom(N: Integer): Integer;
var K: Integer;
begin
  K := N * 10;
  if N = 0 then RaiseException('bottom');
  Result := Boom(N - 1) + K;
end;
function Safe(N: Integer): Integer;
var K: Integer;
begin
  K := N;
  try
    Result := Boom(N);
  except
    on E: Exception do Result := -K;
  end;
  Result := Result * 1000 + K;
end;
function Early(N: Integer): Integer;
begin
  Result := N;
  if N > 3 then Exit;
  Result := Early(N + 1) + 100;
end;
function Forever(N: Integer): Integer;
begin
  Result := Forever(N + 1);
end;
function Half(X: Integer): Integer;
begin
  Result := X div 2;
end;
function Mixed(A: Integer; B: Double): Double;
begin
  if A <= 0 then Result := B else Result := Mixed(A - 1, B * 2) + A;
end;
var v: Variant;
begin
  Print(Down(3, '>'));
  Print(Safe(4));
  Print(Early(0));
  try
    Print(Forever(0));
  except
    on E: Exception do Print('deep: ' + E.ClassName);
  end;
  v := 'abc';
  try
    Print(Half(v));
  except
    on E: Exception do Print('conv: ' + E.ClassName);
  end;
  v := '42';
  Print(Half(v));
  Print(Mixed(3, 1.5));
  Print(Half(2147483647) + Half(-7));
end.
