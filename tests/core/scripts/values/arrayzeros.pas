// vprun:
program arrayzeros;
// Elements of arrays of objects start as nil and elements of arrays of the
// wide integer types as 0, in static and dynamic arrays, in globals, locals
// and fields, and where a length change adds them; so comparisons with nil
// and 0 and arithmetic on them give what they give for a variable.  Arrays
// of every element type grown one element at a time hold what was written,
// and the elements a length change adds are the type's empty value.
// (SetArrayLength and ArrayLength take and give the high bound.)
type
  TThing = class
  public
    V: Integer;
  end;
  TPoint2 = record
    X, Y: Integer;
  end;
  TColour = (cRed, cGreen, cBlue);
  TColours = set of TColour;
  THolder = class
  public
    Things: array[0..1] of TThing;
    Counts: array of Int64;
  end;
var
  Fixed: array[1..3] of TThing;
  Dyn: array of TThing;
  Lists: array[0..1] of TStringList;
  Chars: array[0..2] of Char;
  DynChars: array of Char;
  Big: array of Int64;
  Sizes: array of Cardinal;
  Grid: array[0..1, 0..1] of Int64;
  H: THolder;
  T: TThing;
  I: Integer;
  Sum: Int64;

function TrueFalse(V: Boolean): String;
begin
  if V then Result := 'True' else Result := 'False';
end;

procedure GrowEveryType;
var
  Ints: array of Integer;
  Bigs: array of Int64;
  Letters: array of Char;
  Bools: array of Boolean;
  Bytes: array of Byte;
  Words: array of Word;
  Cards: array of Cardinal;
  Singles: array of Single;
  Doubles: array of Double;
  Moneys: array of Currency;
  Texts: array of String;
  Things: array of TThing;
  Points: array of TPoint2;
  Colours: array of TColour;
  Sets: array of TColours;
  N: Integer;
  S: String;

begin
  // Grown one element at a time to five elements, the last left unwritten;
  // then cut to two and grown back to four: the two added are empty again.
  T := TThing.Create;
  T.V := 7;
  for N := 0 to 1 do
  begin
    for I := N * 2 to 4 do
    begin
      SetArrayLength(Ints, I); SetArrayLength(Bigs, I); SetArrayLength(Letters, I);
      SetArrayLength(Bools, I); SetArrayLength(Bytes, I); SetArrayLength(Words, I);
      SetArrayLength(Cards, I); SetArrayLength(Singles, I); SetArrayLength(Doubles, I);
      SetArrayLength(Moneys, I); SetArrayLength(Texts, I); SetArrayLength(Things, I);
      SetArrayLength(Points, I); SetArrayLength(Colours, I); SetArrayLength(Sets, I);
      if (I < 4) and (N = 0) then
      begin
        Ints[I] := I + 1; Bigs[I] := 5000000000 + I; Letters[I] := 'x';
        Bools[I] := True; Bytes[I] := 200 + I; Words[I] := 60000 + I;
        Cards[I] := 4000000000 + I; Singles[I] := I + 0.5; Doubles[I] := I + 0.25;
        Moneys[I] := I + 0.125; Texts[I] := 't' + IntToStr(I); Things[I] := T;
        Points[I].X := I; Points[I].Y := -I; Colours[I] := cBlue; Sets[I] := [cRed, cBlue];
      end;
    end;
    S := '';
    for I := 0 to 4 do
      S := S + IntToStr(Ints[I]) + ' ' + IntToStr(Bigs[I]) + ' ' + IntToStr(Ord(Letters[I])) + ' ' +
        TrueFalse(Bools[I]) + ' ' + IntToStr(Bytes[I]) + ' ' + IntToStr(Words[I]) + ' ' +
        IntToStr(Cards[I]) + ' ' + FloatToStr(Singles[I]) + ' ' + FloatToStr(Doubles[I]) + ' ' +
        CurrToStr(Moneys[I]) + ' [' + Texts[I] + '] ' + TrueFalse(Things[I] = nil) + ' ' +
        IntToStr(Points[I].X) + ',' + IntToStr(Points[I].Y) + ' ' + IntToStr(Ord(Colours[I])) + ' ' +
        TrueFalse(cBlue in Sets[I]) + #10;
    Print(S);
    if N = 0 then
    begin
      SetArrayLength(Ints, 1); SetArrayLength(Bigs, 1); SetArrayLength(Letters, 1);
      SetArrayLength(Bools, 1); SetArrayLength(Bytes, 1); SetArrayLength(Words, 1);
      SetArrayLength(Cards, 1); SetArrayLength(Singles, 1); SetArrayLength(Doubles, 1);
      SetArrayLength(Moneys, 1); SetArrayLength(Texts, 1); SetArrayLength(Things, 1);
      SetArrayLength(Points, 1); SetArrayLength(Colours, 1); SetArrayLength(Sets, 1);
    end;
  end;
  T.Free;
end;

procedure InRoutine;
var
  Wide: array of Int64;
begin
  SetArrayLength(Wide, 2);
  Print(Wide[2] = 0);
end;

begin
  Print(Fixed[2] = nil);
  Print(Fixed[2] <> nil);
  Print(Assigned(Fixed[2]));
  T := Fixed[1];
  Print(T = nil);
  if Fixed[3] = nil then Fixed[3] := TThing.Create;
  Print(Fixed[3] = nil);
  Fixed[3].Free;
  Print(Lists[0] = nil);
  SetArrayLength(Dyn, 1);
  Print(Dyn[1] = nil);
  Dyn[0] := TThing.Create;
  SetArrayLength(Dyn, 3);
  Print((Dyn[0] <> nil) and (Dyn[3] = nil));
  Dyn[0].Free;
  SetArrayLength(Big, 2);
  Big[0] := 5000000000;
  Print(Big[1] = 0);
  Sum := 0;
  for I := 0 to ArrayLength(Big) do Sum := Sum + Big[I];
  Print(Sum);
  Big[2] := Big[2] + 7;
  Print(Big[2]);
  SetArrayLength(Sizes, 1);
  Print(Sizes[1] = 0);
  Print(Sizes[1] + 1);
  Print(Grid[1, 1] = 0);
  InRoutine;
  H := THolder.Create;
  Print(H.Things[0] = nil);
  SetArrayLength(H.Counts, 1);
  Print(H.Counts[1] = 0);
  H.Free;
  // Chars start, and grow, as #0.
  Print(Chars[1] = #0);
  SetArrayLength(DynChars, 2);
  Print(DynChars[2] = #0);
  DynChars[0] := 'x';
  SetArrayLength(DynChars, 3);
  Print(DynChars[0] + IntToStr(Ord(DynChars[3])));
  GrowEveryType;
end.
