program raise1;
// 100 000 exceptions raised by RaiseException and caught one call up.
procedure Fail(I: Integer);
begin
  RaiseException('bad ' + IntToStr(I));
end;
var
  i, n, len: Integer;
begin
  for i := 1 to 100000 do
    try
      Fail(i);
    except
      on E: Exception do begin
        n := n + 1;
        len := len + Length(E.Message);
      end;
    end;
  Print(IntToStr(n) + ' ' + IntToStr(len));
end.
