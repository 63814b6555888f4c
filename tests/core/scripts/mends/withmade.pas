// vprun:
program withmade;
// An object a call makes in a with statement is made once, when the
// statement starts: the body's names reach that object, and its Free frees
// it (the leak check sees every object go).
var N: Integer; Kept: TStringList;

function MakeList(const AFirst: String): TStringList;
begin
  Print('made ' + AFirst);
  Result := TStringList.Create;
  Result.Add(AFirst);
end;

procedure Nested(ADepth: Integer);
begin
  with MakeList('depth ' + IntToStr(ADepth)) do
  begin
    if ADepth > 0 then Nested(ADepth - 1);
    Print(Strings[0] + ' ' + IntToStr(Count));
    Free;
  end;
end;

begin
  with TStringList.Create do
  begin
    Add('a');
    Add('b');
    Print(Count);
    Print(Text);
    Free;
  end;
  with TfrReport.Create(nil) do
  begin
    Print(ClassName);
    Free;
  end;
  with MakeList('first') do
  begin
    Add('second');
    Print(CommaText);
    Free;
  end;
  // Each pass makes its own object.
  for N := 1 to 2 do
    with TStringList.Create do
    begin
      Add(IntToStr(N));
      Add(IntToStr(N * 10));
      Print(CommaText);
      Free;
    end;
  // A made object beside a variable: names are looked up in the last first.
  Kept := TStringList.Create;
  Kept.Add('kept');
  with Kept, MakeList('inner') do
  begin
    Add('more');
    Print(CommaText + ' / ' + Kept.CommaText);
    Free;
  end;
  Print(Kept.CommaText);
  Kept.Free;
  // A routine that runs again inside its own with statement keeps its object.
  Nested(2);
end.
