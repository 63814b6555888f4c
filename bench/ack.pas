program ack;
// Ack(2, N); N is the last argument (default 564).
function Ack(M, N: Integer): Integer;
begin
  if M = 0 then
    Result := N + 1
  else if N = 0 then
    Result := Ack(M - 1, 1)
  else
    Result := Ack(M - 1, Ack(M, N - 1));
end;
begin
  Print(Ack(2, StrToIntDef(ParamStr(ParamCount), 564)));
end.
