// vprun:
program handlernames;
// Handlers nested in handlers of the same routine under the same name: each
// "on E" names its own exception while it runs, and the outer handler reads
// its own exception again after an inner one has ended, also when the inner
// one ended by raising; handlers inside recursive routines keep their
// activation's locals.
var
  Depth: Integer;

function Dive(N: Integer): Integer;
var
  Mine: Integer;
begin
  Mine := N * 100;
  if N = 3 then RaiseException('bottom at ' + IntToStr(N));
  try
    Result := Dive(N + 1);
  finally
    Depth := Depth + Mine;
  end;
end;

function Guarded(N: Integer): Integer;
var
  Mine: Integer;
begin
  Mine := N;
  try
    if N < 3 then Result := Guarded(N + 1) * 10 + Mine
    else RaiseException('deep');
  except
    on E: Exception do Result := Mine;
  end;
end;

function Layered(const AName: string): string;
begin
  Result := '';
  try
    RaiseException(AName);
  except
    on E: Exception do begin
      try
        RaiseException(AName + '-inner');
      except
        on E: Exception do Result := Result + '[' + E.Message + ']';
      end;
      Result := Result + '[' + E.Message + ']';
      try
        try
          RaiseException(AName + '-second');
        except
          on E: Exception do RaiseException('from ' + E.Message);
        end;
      except
        on E: Exception do Result := Result + '[' + E.Message + ']';
      end;
      Result := Result + '[' + E.Message + ']';
    end;
  end;
end;

begin
  try
    RaiseException('outer');
  except
    on E: Exception do begin
      try
        RaiseException('inner');
      except
        on E: Exception do Print('1: ' + E.Message);
      end;
      Print('2: ' + E.Message);
    end;
  end;
  try
    RaiseException('first');
  except
    on E: Exception do begin
      try
        StrToInt('zz');
      except
        on X: Exception do Print('3: ' + X.Message);
      end;
      Print('4: ' + E.Message);
    end;
  end;
  Depth := 0;
  try
    Dive(0);
  except
    on E: Exception do Print('5: ' + E.Message + ' ' + IntToStr(Depth));
  end;
  Print('6: ' + IntToStr(Guarded(0)));
  Print('7: ' + Layered('a'));
  try
    try
      RaiseException('x');
    except
      on E: Exception do begin
        try
          RaiseException('y');
        except
          on E: Exception do RaiseException(E.Message + '+');
        end;
      end;
    end;
  except
    on E: Exception do Print('8: ' + E.Message);
  end;
end.
