// vprun:
program varrecordback;
// A record given to a var record parameter takes the parameter's fields
// at the return, also when the routine raises; the dialect's rules where
// the same record is given twice, with one of its fields, or written by its
// own name during the call (docs/scripts.md: the parameters' values are
// written back in their order, the last one wins).  Free Pascal passes the
// record itself, so those lines differ there (no twin: they are the
// dialect's own).  A record that holds an object, recursions with the
// records of each level, and two records given in turn.
type
  TR = record S: String; N: Integer; end;
  TBox = class
  public
    T: String;
  end;
  TWithBox = record S: String; Box: TBox; end;
var R, C: TR; K: Integer; W: TWithBox;
procedure Two(var A, B: TR);
begin
  A.S := A.S + 'a'; A.N := A.N + 1;
  B.S := B.S + 'b'; B.N := B.N + 10;
end;
procedure RecAndText(var A: TR; var S: String);
begin
  A.S := A.S + 'a';
  S := S + 's';
  A.N := 5;
end;
procedure TextAndRec(var S: String; var A: TR);
begin
  A.S := A.S + 'a';
  S := S + 's';
end;
procedure Raises(var A: TR);
begin
  A.S := A.S + 'r';
  A.N := 7;
  RaiseException('stop');
end;
procedure ByName(var A: TR);
begin
  A.S := A.S + 'x';
  R.N := 99;
  R.S := 'named';
end;
procedure Boxed(var X: TWithBox);
begin
  X.S := X.S + '+';
  X.Box.T := X.Box.T + '-';
end;
procedure Deep(var X: TR; N: Integer);
var Own: TR;
begin
  Own.S := '';
  Own.N := 0;
  X.S := X.S + IntToStr(N);
  X.N := X.N + 1;
  if N > 0 then begin
    Deep(Own, N - 1);
    X.S := X.S + '(' + Own.S + ':' + IntToStr(Own.N) + ')';
    Deep(X, 0);
  end;
end;
begin
  R.S := ''; R.N := 0;
  Two(R, R);
  Print(R.S + ' ' + IntToStr(R.N));
  C := R;
  RecAndText(R, R.S);
  Print(R.S + ' ' + IntToStr(R.N) + ' ' + C.S);
  TextAndRec(R.S, R);
  Print(R.S + ' ' + IntToStr(R.N));
  try
    Raises(R);
  except
    Print('raised: ' + R.S + ' ' + IntToStr(R.N));
  end;
  ByName(R);
  Print(R.S + ' ' + IntToStr(R.N));
  W.S := '';
  W.Box := TBox.Create;
  for K := 1 to 1000 do Boxed(W);
  Print(IntToStr(Length(W.S)) + ' ' + IntToStr(Length(W.Box.T)));
  W.Box.Free;
  R.S := '';
  R.N := 0;
  Deep(R, 3);
  Print(R.S + ' ' + IntToStr(R.N));
  C.S := 'c';
  R := C;
  for K := 1 to 1000 do Two(R, C);
  Print(IntToStr(Length(R.S)) + ' ' + IntToStr(R.N) + ' ' + IntToStr(Length(C.S)) + ' ' + IntToStr(C.N));
end.
