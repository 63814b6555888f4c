// vprun:
program p;
type
  TShade = (cRed, cGreen, cBlue);
const
  Big = 100;
var
  i: Integer;
  c: TShade;
  s: String;
procedure Classify(N: Integer);
begin
  case N of
    1, 2, 3: Print(IntToStr(N) + ' small');
    -1: Print('minus one');
    Big: Print('big');
    3: Print('never: the first branch with 3 wins');
  else
    Print(IntToStr(N) + ' other');
  end;
end;
begin
  for i := -1 to 4 do Classify(i);
  Classify(100);
  c := cBlue;
  case c of
    cRed: Print('red');
    cBlue: Print('blue');
  end;
  // No branch matches and there is no else: nothing happens.
  case c of
    cGreen: Print('green');
  end;
  s := 'b';
  case s of
    'a': Print('letter a');
    'b': Print('letter b');
  end;
end.
