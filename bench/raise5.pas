program raise5;
// 100 000 exceptions raised by RaiseException five calls below the
// handler.
procedure Fail(I: Integer);
begin
  RaiseException('bad ' + IntToStr(I));
end;
procedure Level4(I: Integer);
begin
  Fail(I);
end;
procedure Level3(I: Integer);
begin
  Level4(I);
end;
procedure Level2(I: Integer);
begin
  Level3(I);
end;
procedure Level1(I: Integer);
begin
  Level2(I);
end;
var
  i, n, len: Integer;
begin
  for i := 1 to 100000 do
    try
      Level1(i);
    except
      on E: Exception do begin
        n := n + 1;
        len := len + Length(E.Message);
      end;
    end;
  Print(IntToStr(n) + ' ' + IntToStr(len));
end.
