{ Sorting with many ties: 30 lists of small numbers (from a fixed linear
  congruential sequence) sorted by their tens, as a TList (L lines) and as a
  TStringList through CustomSort (S lines).  The pointer list's result is
  fixed; the string list's order of equal items is not (its pivot is
  random). }
{$mode delphi}
program list_sort;
uses SysUtils, Classes;

var
  seed: LongWord;

function Rnd(N: Integer): Integer;
begin
  seed := seed * 1103515245 + 12345;
  Result := (seed shr 16) mod LongWord(N);
end;

function CompareTens(Item1, Item2: Pointer): Integer;
begin
  Result := (PtrInt(Item1) div 10) - (PtrInt(Item2) div 10);
end;

function CompareTensText(List: TStringList; Index1, Index2: Integer): Integer;
begin
  Result := (StrToInt(List[Index1]) div 10) - (StrToInt(List[Index2]) div 10);
end;

var
  L: TList;
  S: TStringList;
  t, i, n: Integer;
begin
  seed := 42;
  for t := 1 to 30 do
  begin
    n := 1 + Rnd(40);
    L := TList.Create;
    S := TStringList.Create;
    for i := 1 to n do
    begin
      L.Add(Pointer(PtrInt(Rnd(60))));
      S.Add(IntToStr(PtrInt(L[i - 1])));
    end;
    L.Sort(CompareTens);
    S.CustomSort(CompareTensText);
    write('L');
    for i := 0 to n - 1 do write(' ', PtrInt(L[i]));
    writeln;
    write('S');
    for i := 0 to n - 1 do write(' ', S[i]);
    writeln;
    L.Free;
    S.Free;
  end;
end.
