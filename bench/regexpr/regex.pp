{ The platform's engine over the same texts as regexbench:
    regex PATTERN MEGABYTES needle|ab|abcd|walk
  prints the best of three Exec runs (or walks over every match with
  ExecPos) in milliseconds and whether it matched. }
program regex;
{$mode delphi}
uses SysUtils, DateUtils, RegExpr;
var
  R: TRegExpr; T, Line: string; Size, I: Integer; Best, Ms: Double;
  Start: TDateTime; Found, More: Boolean;
begin
  Size := StrToInt(ParamStr(2)) shl 20;
  if ParamStr(3) = 'ab' then
  begin
    SetLength(T, Size);
    for I := 1 to Size do
      if Odd(I) then T[I] := 'a' else T[I] := 'b';
  end
  else if ParamStr(3) = 'abcd' then
  begin
    SetLength(T, Size);
    for I := 1 to Size do T[I] := 'abcd'[(I - 1) mod 4 + 1];
  end
  else if ParamStr(3) = 'walk' then
  begin
    Line := 'строка текста, line of text 0123456789'#10;
    T := '';
    while Length(T) + Length(Line) < Size do T := T + Line;
  end
  else
  begin
    Line := 'the quick brown fox jumps over the lazy dog 0123456789'#10;
    T := '';
    while Length(T) + Length(Line) < Size do T := T + Line;
    T := T + 'needle';
  end;
  R := TRegExpr.Create;
  R.Expression := ParamStr(1);
  Best := 1e18;
  Found := False;
  for I := 1 to 3 do
  begin
    Start := Now;
    try
      if ParamStr(3) = 'walk' then
      begin
        R.InputString := T;
        Found := R.ExecPos(1);
        More := Found;
        while More do More := R.ExecPos(R.MatchPos[0] + R.MatchLen[0]);
      end
      else
        Found := R.Exec(T);
    except
      on E: Exception do
      begin
        WriteLn('error ', E.Message);
        Halt(1);
      end;
    end;
    Ms := MilliSecondSpan(Now, Start);
    if Ms < Best then Best := Ms;
  end;
  WriteLn(Format('%.2f %d', [Best, Ord(Found)]));
  R.Free;
end.
