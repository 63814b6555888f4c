// vprun:
program flags;
// exit, break and continue inside try..finally together with exceptions:
// an exception raised while one of them is on its way replaces it, one
// caught leaves the flags as they were before it.
var
  i, n: Integer;

procedure ExitThenRaise;
begin
  try
    try
      exit;
    finally
      RaiseException('raised in finally after exit');
    end;
  except
    on E: Exception do Print('caught: ' + E.Message);
  end;
  // The exception replaced the exit: the routine goes on.
  Print('after the handler in ExitThenRaise');
end;

procedure RaiseThenExit;
begin
  // exit in the finally part does not swallow the exception.
  try
    RaiseException('raised before exit');
  finally
    Print('finally runs exit');
    exit;
  end;
  Print('never');
end;

procedure ExitInHandler;
begin
  try
    RaiseException('x');
  except
    Print('handler exits');
    exit;
  end;
  Print('never');
end;

function Search(N: Integer): Integer;
var k: Integer;
begin
  Result := -1;
  for k := 1 to 10 do
    try
      try
        if k = N then begin
          Result := k;
          exit;
        end;
        if k = 5 then RaiseException('passed 5');
      finally
        Print('  finally of pass ' + IntToStr(k));
      end;
    except
      on E: Exception do begin
        Print('  caught: ' + E.Message);
        break;
      end;
    end;
  Print('  after the loop');
end;

begin
  ExitThenRaise;
  try
    RaiseThenExit;
  except
    on E: Exception do Print('caught: ' + E.Message);
  end;
  ExitInHandler;
  Print('Search 3 = ' + IntToStr(Search(3)));
  Print('Search 7 = ' + IntToStr(Search(7)));
  // break in the protected part, an exception in the finally part: the
  // exception replaces the break and the loop goes on after the handler.
  n := 0;
  for i := 1 to 3 do begin
    try
      try
        if i = 2 then break;
      finally
        if i = 2 then RaiseException('instead of break');
      end;
    except
      on E: Exception do Print('caught: ' + E.Message);
    end;
    n := n + 1;
  end;
  Print('passes ' + IntToStr(n) + ', i = ' + IntToStr(i));
  // continue and break with the exception caught inside the loop body.
  for i := 1 to 6 do
    try
      try
        if i = 2 then continue;
        if i mod 2 = 1 then RaiseException('odd ' + IntToStr(i));
        if i = 6 then break;
        Print('even ' + IntToStr(i));
      finally
        Print('finally ' + IntToStr(i));
      end;
    except
      on E: Exception do Print('caught: ' + E.Message);
    end;
  Print('i = ' + IntToStr(i));
  // An exception caught by a handler inside a finally part leaves the exit
  // on its way.
  i := 0;
  while i < 3 do begin
    i := i + 1;
    try
      if i = 2 then continue;
    finally
      try
        RaiseException('inside finally ' + IntToStr(i));
      except
        on E: Exception do Print('caught: ' + E.Message);
      end;
    end;
    Print('body ' + IntToStr(i));
  end;
  repeat
    try
      try
        RaiseException('in repeat');
      finally
        Print('finally in repeat');
      end;
    except
      on E: Exception do Print('caught: ' + E.Message);
    end;
    try
      break;
    finally
      Print('finally of break');
    end;
    Print('never');
  until False;
  Print('end');
end.
