// vprun:
program nested;
// An exception raised under nested try..finally blocks, across calls, runs
// every finally part in order, innermost first, before the handler; the
// routines' locals are back when it arrives.
var
  Depth: Integer;

procedure Inner(N: Integer);
var Mark: String;
begin
  Mark := 'inner ' + IntToStr(N);
  try
    try
      RaiseException('from ' + Mark);
      Print('never');
    finally
      Print('finally 1 of ' + Mark);
    end;
    Print('never');
  finally
    Print('finally 2 of ' + Mark);
  end;
  Print('never');
end;

procedure Middle(N: Integer);
begin
  try
    Inner(N);
    Print('never');
  finally
    Print('finally of middle ' + IntToStr(N));
  end;
end;

// Recursion: each level has its own finally.
procedure Dive(N: Integer);
var Mark: String;
begin
  Mark := 'level ' + IntToStr(N);
  try
    if N = 0 then Middle(99) else Dive(N - 1);
  finally
    Print('finally of ' + Mark);
  end;
end;

function Twice(N: Integer): Integer;
begin
  Result := N * 2;
  try
    if N > 2 then RaiseException('too big: ' + IntToStr(N));
  finally
    Print('finally of Twice ' + IntToStr(N));
  end;
end;

var
  i, v: Integer;
begin
  try
    try
      Middle(1);
    finally
      Print('finally of the program');
    end;
  except
    on E: Exception do Print('caught: ' + E.Message);
  end;
  try
    Dive(3);
  except
    on E: Exception do Print('caught: ' + E.Message);
  end;
  // A function that raises leaves its target alone, in a statement and in
  // an expression.
  v := 7;
  try
    v := Twice(2);
    Print('v = ' + IntToStr(v));
    v := Twice(3);
    Print('never');
  except
    on E: Exception do Print('caught: ' + E.Message + ', v = ' + IntToStr(v));
  end;
  try
    v := 1 + Twice(5);
    Print('never');
  except
    on E: Exception do Print('caught: ' + E.Message + ', v = ' + IntToStr(v));
  end;
  try
    if Twice(6) > 0 then Print('never');
  except
    on E: Exception do Print('caught: ' + E.Message);
  end;
  // Loops stop where the exception leaves them.
  try
    for i := 1 to 10 do
      try
        if i = 4 then RaiseException('at ' + IntToStr(i));
      finally
        Print('pass ' + IntToStr(i));
      end;
  except
    on E: Exception do Print('caught: ' + E.Message + ', i = ' + IntToStr(i));
  end;
  i := 0;
  try
    while True do begin
      i := i + 1;
      repeat
        case i of
          1: Print('one');
          2: begin
               try
                 RaiseException('in case');
               finally
                 Print('finally in case');
               end;
             end;
        end;
      until True;
    end;
  except
    on E: Exception do Print('caught: ' + E.Message + ', i = ' + IntToStr(i));
  end;
  Print('end');
end.
