{ The twin of tests/core/scripts/raising/handlernames.pas: its output is
  that fixture's expected output. }
{$mode delphi}
program handlernames;
uses SysUtils;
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
  if N = 3 then raise Exception.Create('bottom at ' + IntToStr(N));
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
    else raise Exception.Create('deep');
  except
    on E: Exception do Result := Mine;
  end;
end;

function Layered(const AName: string): string;
begin
  Result := '';
  try
    raise Exception.Create(AName);
  except
    on E: Exception do begin
      try
        raise Exception.Create(AName + '-inner');
      except
        on E: Exception do Result := Result + '[' + E.Message + ']';
      end;
      Result := Result + '[' + E.Message + ']';
      try
        try
          raise Exception.Create(AName + '-second');
        except
          on E: Exception do raise Exception.Create('from ' + E.Message);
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
    raise Exception.Create('outer');
  except
    on E: Exception do begin
      try
        raise Exception.Create('inner');
      except
        on E: Exception do WriteLn('1: ' + E.Message);
      end;
      WriteLn('2: ' + E.Message);
    end;
  end;
  try
    raise Exception.Create('first');
  except
    on E: Exception do begin
      try
        StrToInt('zz');
      except
        on X: Exception do WriteLn('3: ' + X.Message);
      end;
      WriteLn('4: ' + E.Message);
    end;
  end;
  Depth := 0;
  try
    Dive(0);
  except
    on E: Exception do WriteLn('5: ' + E.Message + ' ' + IntToStr(Depth));
  end;
  WriteLn('6: ' + IntToStr(Guarded(0)));
  WriteLn('7: ' + Layered('a'));
  try
    try
      raise Exception.Create('x');
    except
      on E: Exception do begin
        try
          raise Exception.Create('y');
        except
          on E: Exception do raise Exception.Create(E.Message + '+');
        end;
      end;
    end;
  except
    on E: Exception do WriteLn('8: ' + E.Message);
  end;
end.
