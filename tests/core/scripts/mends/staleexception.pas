// vprun:
program p;
var
  Failure: Exception;
begin
  try
    RaiseException('first');
  except
    on E: Exception do Print('in the handler: ' + ExceptionMessage(E));
  end;
  // The object was freed with the end of the handler: E no longer reaches
  // it.
  try
    Print(ExceptionMessage(E));
  except
    on Failure do Print('afterwards: ' + ExceptionClass(Failure));
  end;
end.
