// vprun:
program objects;
// Exception objects are freed exactly once: when the handler that caught
// them ends, when a later exception replaces them (in a finally part or a
// handler), or by the script itself; an exception put aside while a
// finally part runs comes back unchanged after exceptions that part
// handles itself.
var
  Kept: Exception;

procedure Layers;
begin
  try
    RaiseException('outer');
  finally
    // Handled inside the finally part: the outer one goes on afterwards.
    try
      RaiseException('inner');
    except
      on E: Exception do Print('finally part caught: ' + E.Message);
    end;
  end;
end;

procedure Replaced;
begin
  try
    RaiseException('first');
  finally
    RaiseException('second replaces first');
  end;
end;

procedure Again(Depth: Integer);
begin
  try
    if Depth = 0 then RaiseException('deep') else Again(Depth - 1);
  except
    on E: Exception do begin
      Print('level ' + IntToStr(Depth) + ' caught: ' + E.Message);
      RaiseException(E.Message + '+');
    end;
  end;
end;

begin
  try
    Layers;
  except
    on E: Exception do Print('caught: ' + E.Message);
  end;
  try
    Replaced;
  except
    on E: Exception do Print('caught: ' + E.Message);
  end;
  // Raised again from each handler on the way up.
  try
    Again(3);
  except
    on E: Exception do Print('caught: ' + E.Message);
  end;
  // The variable keeps the address after the handler; the object is gone.
  try
    RaiseException('kept');
  except
    on E: Exception do begin
      Kept := E;
      Print('in the handler: ' + Kept.Message + ' ' + Kept.ClassName);
    end;
  end;
  try
    Print(Kept.Message);
  except
    on E: Exception do Print('afterwards: ' + E.ClassName);
  end;
  // Freed by the script in its handler, inside a finally part, and while
  // another handler's object lives.
  try
    try
      RaiseException('freed');
    finally
      Print('finally before the handler');
    end;
  except
    on E: Exception do begin
      E.Free;
      try
        RaiseException('while freed');
      except
        on E2: Exception do Print('inner: ' + E2.Message);
      end;
    end;
  end;
  try
    try
      RaiseException('freed, then raising');
    except
      on E: Exception do begin
        E.Free;
        RaiseException('after the free');
      end;
    end;
  except
    on E: Exception do Print('caught: ' + E.Message);
  end;
  Print('end');
end.
