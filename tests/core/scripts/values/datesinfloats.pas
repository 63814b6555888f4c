// vprun:
program datesinfloats;
// A place declared with a float type keeps a Double whatever it is given
// (a date, a Currency, an integer, a Variant); one declared TDateTime keeps
// a date (a number is that many days).  Variables, results, parameters by
// value, var and out, fields of records and objects, properties, elements
// of arrays; an untyped Variant keeps what it is given.  Each line: the
// kind of the value (VarType) and its text by VarToStr and by a String
// variable.
type
  TMoment = TDateTime;
  TPair = record
    D: Double;
    T: TDateTime;
  end;
  THolder = class
  private
    FD: Double;
    FT: TDateTime;
    procedure SetT(AValue: TDateTime);
  public
    D: Double;
    T: TDateTime;
    property PD: Double read FD write FD;
    property PT: TDateTime read FT write SetT;
  end;

procedure THolder.SetT(AValue: TDateTime);
begin
  FT := AValue;
end;

var
  T0: TDateTime;
  D: Double;
  T: TDateTime;
  S: Single;
  E: Extended;
  C: Currency;
  DT: TDate;
  M: TMoment;
  RD: ТДатаВремя;
  RF: Двойное;
  V: Variant;
  R: TPair;
  H: THolder;
  AD: array[0..1] of Double;
  AT: array[0..1] of TDateTime;
  DynT: array of TDateTime;

procedure Show(const AName: String; const AValue: Variant);
var
  Text: String;
begin
  Text := AValue;
  Print(AName + ': ' + IntToStr(VarType(AValue)) + ' ' + VarToStr(AValue) + ' | ' + Text);
end;

function DoubleOfDate: Double;
begin
  Result := T0;
end;

function DateOfNumber: TDateTime;
begin
  Result := 46370.25;
end;

function DoubleSum(A: Double; B: TDateTime): Double;
begin
  Result := A + B;
end;

procedure ByValue(A: Double; B: TDateTime);
begin
  Show('value Double given a date', A);
  Show('value TDateTime given a number', B);
end;

procedure ByVar(var A: Double; var B: TDateTime);
begin
  Show('var Double', A);
  Show('var TDateTime', B);
  A := T0 + 1;
  B := 46372.5;
end;

procedure ByOut(out A: Double; out B: TDateTime);
begin
  A := T0;
  B := 46373;
end;

// A value of each kind stored into a Double and (when AToDate) into a
// TDateTime through a Variant.
procedure Convert(const AName: String; const AValue: Variant; AToDate: Boolean);
begin
  try
    D := AValue;
    Show(AName + ' -> Double', D);
  except
    on X: Exception do Print(AName + ' -> Double: ' + X.ClassName + ': ' + X.Message);
  end;
  if not AToDate then Exit;
  try
    T := AValue;
    Show(AName + ' -> TDateTime', T);
  except
    on X: Exception do Print(AName + ' -> TDateTime: ' + X.ClassName + ': ' + X.Message);
  end;
end;

begin
  T0 := EncodeDate(2026, 12, 14) + EncodeTime(6, 0, 0, 0);
  // Variables.
  D := T0;
  Show('Double := date', D);
  Print(FloatToStr(D));
  T := 46370.5;
  Show('TDateTime := number', T);
  Print(FloatToStr(T));
  D := 0;
  D := D + T0;
  Show('Double := Double + TDateTime', D);
  Print(FloatToStr(D));
  D := 0;
  D := D + Now;
  Print('Double := Double + Now: ' + IntToStr(VarType(D)) + ' ' + IntToStr(Pos(':', FloatToStr(D))));
  T := T0;
  T := T + 1;
  Show('TDateTime := TDateTime + 1', T);
  T := T0 - 0.25;
  Show('TDateTime := TDateTime - 0.25', T);
  T := 5;
  Show('TDateTime := 5', T);
  D := 5;
  Show('Double := 5', D);
  D := T0;
  T := D;
  Show('TDateTime := Double', T);
  V := T0;
  Show('Variant := date', V);
  V := D;
  Show('Variant := Double', V);
  D := V;
  Show('Double := Variant (Double)', D);
  V := T0;
  D := V;
  Show('Double := Variant (date)', D);
  V := 46370.5;
  T := V;
  Show('TDateTime := Variant (Double)', T);
  // Other float types.
  S := T0;
  Show('Single := date', S);
  Print(FloatToStr(S));
  E := T0;
  Show('Extended := date', E);
  Print(FloatToStr(E));
  C := T0;
  Show('Currency := date', C);
  // A TDate keeps a date, as a TDateTime does (Free Pascal's twin gives a
  // Double here: 5 46370.5 and 5 46370.25).
  DT := 46370.5;
  Show('TDate := number', DT);
  DT := T0;
  Show('TDate := date', DT);
  M := 46370.5;
  Show('alias of TDateTime := number', M);
  RD := 46370.5;
  Show('ТДатаВремя := number', RD);
  RF := T0;
  Show('Двойное := date', RF);
  // Results and parameters.
  Show('Double result of a date', DoubleOfDate);
  Show('TDateTime result of a number', DateOfNumber);
  Show('Double result of Double + TDateTime', DoubleSum(0, T0));
  ByValue(T0, 46370.75);
  D := T0;
  T := 46371.5;
  ByVar(D, T);
  Show('after var Double', D);
  Show('after var TDateTime', T);
  D := 0;
  T := 0;
  ByOut(D, T);
  Show('after out Double', D);
  Show('after out TDateTime', T);
  // Fields and properties.
  R.D := T0;
  R.T := 46370.5;
  Show('record field Double', R.D);
  Show('record field TDateTime', R.T);
  H := THolder.Create;
  H.D := T0;
  H.T := 46371.5;
  Show('object field Double', H.D);
  Show('object field TDateTime', H.T);
  H.PD := T0;
  H.PT := 46372.5;
  Show('property Double', H.PD);
  Show('property TDateTime', H.PT);
  H.Free;
  // Elements of arrays.
  AD[0] := T0;
  AT[0] := 46370.5;
  Show('element Double', AD[0]);
  Show('element TDateTime', AT[0]);
  Show('element TDateTime unset', AT[1]);
  SetArrayLength(DynT, 1);
  DynT[1] := 46371;
  Show('dynamic element TDateTime', DynT[1]);
  // Conversions.
  Convert('Empty', Unassigned, True);
  Convert('True', True, True);
  Convert('Integer', 5, True);
  C := 1.2345;
  Convert('Currency', C, True);
  // (A text of two numbers would be a date of this year.)
  Convert('text 2.5', '2.5', False);
  Convert('text 14.12.2026 06:00', '14.12.2026 06:00', True);
  Convert('text abc', 'abc', True);
  Convert('date', T0, True);
end.
