// vprun:
program crossing;
// Exceptions that cross host calls (a script event handler fired by a host
// method, a destructor run by Free) arrive with their class and message,
// after every finally part on the way; host routines' own exceptions
// (StrToInt) are caught wherever the call stands.
type
  TBad = class
  public
    N: Integer;
    destructor Destroy;
  end;

destructor TBad.Destroy;
begin
  try
    Print('destroying ' + IntToStr(N));
    if N > 0 then RaiseException('in the destructor ' + IntToStr(N));
  finally
    Print('finally of the destructor ' + IntToStr(N));
  end;
end;

procedure ClickRaises(Sender: TObject);
begin
  try
    Print('click ' + TWidget(Sender).Caption);
    StrToInt(TWidget(Sender).Caption);
  finally
    Print('finally of the click handler');
  end;
end;

function AskRaises(Sender: TObject; const Text: String): Boolean;
begin
  Result := True;
  if Text <> 'yes' then RaiseException('Неверный ответ: ' + Text);
end;

procedure Change(var S: String; N: Integer);
begin
  S := S + '+';
  if N > 1 then RaiseException('changed');
end;

var
  W: TWidget;
  B: TBad;
  v: Integer;
  S: String;
  L: TStringList;
begin
  W := TWidget.Create(nil);
  W.Caption := 'abc';
  W.OnClick := @ClickRaises;
  W.OnQuery := @AskRaises;
  try
    try
      W.Click;
      Print('never');
    finally
      Print('finally around the click');
    end;
  except
    on E: Exception do Print('caught ' + E.ClassName + ': ' + E.Message);
  end;
  // A host function in an expression and in a condition.
  try
    if W.Query('yes') then Print('yes answered');
    if W.Query('нет') then Print('never');
  except
    on E: Exception do Print('caught ' + E.ClassName + ': ' + E.Message);
  end;
  try
    Print(BoolToStr(W.Query('no')));
  except
    on E: Exception do Print('caught ' + E.ClassName + ': ' + E.Message);
  end;
  W.Free;
  // Destructors.
  B := TBad.Create;
  B.N := 1;
  try
    try
      B.Free;
    finally
      Print('finally around Free');
    end;
  except
    on E: Exception do Print('caught ' + E.ClassName + ': ' + E.Message);
  end;
  B := TBad.Create;
  B.N := 0;
  B.Free;
  // StrToInt: as a statement's value, in an expression, in a condition, as
  // an argument, Cyrillic text, and the Russian name.
  v := 5;
  try
    v := StrToInt('12x');
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message + ', v = ' + IntToStr(v));
  end;
  try
    v := StrToInt(' 42');
    Print('v = ' + IntToStr(v));
    v := 1 + StrToInt('');
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message + ', v = ' + IntToStr(v));
  end;
  try
    if StrToInt('$1G') > 0 then Print('never');
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  try
    Print(IntToStr(StrToInt('сорок два')));
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  try
    v := СтрокуВЦелое('пять');
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  try
    СоздатьИсключение('Ошибка при разборе строки');
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  // Library errors keep their classes.
  try
    v := 0;
    v := 10 div v;
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  L := TStringList.Create;
  try
    try
      S := L.Strings[3];
    finally
      L.Free;
    end;
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  // A var parameter keeps what the routine gave it before it raised.
  S := 'a';
  Change(S, 1);
  try
    Change(S, 2);
  except
    on E: Exception do Print(E.Message + ': ' + S);
  end;
  Print('end');
end.
