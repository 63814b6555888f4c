{ Sorted string lists: Add with each Duplicates mode, Find, IndexOf, the sort
  order with and without CaseSensitive, and what turning Sorted and
  CaseSensitive on does.  Tab-separated fields; objects are printed as the
  numbers they were added with. }
{$mode delphi}
program strings_sorted;
uses SysUtils, Classes;

function Items(L: TStrings): string;
var i: Integer;
begin
  Result := IntToStr(L.Count);
  for i := 0 to L.Count - 1 do
    Result := Result + #9 + L[i] + '/' + IntToStr(PtrInt(L.Objects[i]));
end;

const
  AddSeq: array[0..9] of string = ('b', 'a', 'c', 'B', 'a', 'A', '', 'b', 'ab', 'Ab');
  FindList: array[0..5] of string = ('a', 'b', 'B', 'b', 'c', 'e');
  Probes: array[0..10] of string = ('', 'a', 'A', 'b', 'B', 'c', 'C', 'd', 'e', 'f', 'bb');
  { no two of these are equal ignoring case, so the order is fully determined }
  SortSet: array[0..15] of string = (
    'b', 'A', '_', 'a1', '[', '~', 'Z', '1', ' ', '', 'aa', 'B2', 'a_', 'aZ', 'x y', '^');
  DupNames: array[TDuplicates] of string = ('dupIgnore', 'dupAccept', 'dupError');

var
  L: TStringList;
  d: TDuplicates;
  cs: Boolean;
  i, r: Integer;
  found: Boolean;
  line: string;
begin
  L := TStringList.Create;
  { Add on a sorted list: returned index, then the list }
  for cs := False to True do
    for d := Low(TDuplicates) to High(TDuplicates) do
    begin
      L.Clear;
      L.Sorted := True;
      L.CaseSensitive := cs;
      L.Duplicates := d;
      line := '';
      for i := Low(AddSeq) to High(AddSeq) do
        try
          r := L.AddObject(AddSeq[i], TObject(PtrInt(i + 1)));
          line := line + #9 + AddSeq[i] + '>' + IntToStr(r);
        except
          on E: Exception do line := line + #9 + AddSeq[i] + '>' + E.ClassName + ':' + E.Message;
        end;
      writeln('sortedadd'#9, DupNames[d], #9, Ord(cs), line, #9'=>'#9, Items(L));
    end;
  { Find and IndexOf on a sorted list with duplicates }
  for cs := False to True do
  begin
    L.Clear;
    L.Sorted := False;
    L.CaseSensitive := cs;
    L.Duplicates := dupAccept;
    for i := Low(FindList) to High(FindList) do L.AddObject(FindList[i], TObject(PtrInt(i + 1)));
    L.Sorted := True;
    writeln('findlist'#9, Ord(cs), #9'=>'#9, Items(L));
    for i := Low(Probes) to High(Probes) do
    begin
      found := L.Find(Probes[i], r);
      writeln('find'#9, Ord(cs), #9, Probes[i], #9'=>'#9, Ord(found), #9, r, #9, L.IndexOf(Probes[i]));
    end;
  end;
  { IndexOf on an unsorted list: the first match }
  for cs := False to True do
  begin
    L.Sorted := False;
    L.Clear;
    L.CaseSensitive := cs;
    for i := Low(FindList) to High(FindList) do L.Add(FindList[i]);
    L.Add('A');
    for i := Low(Probes) to High(Probes) do
      writeln('indexof'#9, Ord(cs), #9, Probes[i], #9'=>'#9, L.IndexOf(Probes[i]));
  end;
  { Sort order }
  for cs := False to True do
  begin
    L.Sorted := False;
    L.Clear;
    L.CaseSensitive := cs;
    for i := Low(SortSet) to High(SortSet) do L.AddObject(SortSet[i], TObject(PtrInt(i + 1)));
    L.Sort;
    writeln('sort'#9, Ord(cs), #9'=>'#9, Items(L));
  end;
  { Turning Sorted on keeps duplicates even with dupError; changing
    CaseSensitive on a sorted list sorts it again }
  L.Sorted := False;
  L.Clear;
  L.CaseSensitive := True;
  L.Duplicates := dupError;
  for i := Low(AddSeq) to High(AddSeq) do L.AddObject(AddSeq[i], TObject(PtrInt(i + 1)));
  L.Sorted := True;
  writeln('sortedon'#9'=>'#9, Items(L));
  { Find stops at any match unless duplicates are accepted }
  for i := Low(Probes) to High(Probes) do
  begin
    found := L.Find(Probes[i], r);
    writeln('findnodup'#9, Probes[i], #9'=>'#9, Ord(found), #9, r);
  end;
  L.Duplicates := dupIgnore;
  L.Clear;
  for i := 0 to 3 do L.AddObject(SortSet[i], TObject(PtrInt(i + 1)));
  L.CaseSensitive := False;
  writeln('casechange'#9'=>'#9, Items(L));
  L.Sorted := False;
  L.Add('0');
  writeln('sortedoff'#9'=>'#9, Items(L));
  L.Free;
end.
