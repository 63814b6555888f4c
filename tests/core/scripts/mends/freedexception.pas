program freedexception;
// Freeing the exception inside its handler detaches it: the handler ends
// without touching it again, and a later use of the name is an access
// violation that the script can catch.
var Kept: Exception;
begin
  try
    RaiseException('a');
  except
    on E: Exception do E.Free;
  end;
  Print('after a');
  try
    try
      RaiseException('b');
    except
      on E: Exception do begin E.Free; Print(E.Message); end;
    end;
  except
    on E: Exception do Print(E.ClassName);
  end;
  try
    RaiseException('c');
  except
    on E: Exception do begin
      E.Free;
      try
        RaiseException('d');
      except
        on E2: Exception do Print('inner ' + E2.Message);
      end;
    end;
  end;
  try
    RaiseException('e');
  except
    on E: Exception do begin Kept := E; E.Free; end;
  end;
  try
    Print(Kept.Message);
  except
    on E: Exception do Print('kept: ' + E.ClassName);
  end;
  Print('end');
end.
