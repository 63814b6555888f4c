// vprun:
program public_members;
var
  W: TWidget;
  A, B: Integer;
  S: String;
begin
  W := TWidget.Create(nil);
  W.Count := 21;
  Print(W.Total);
  W.Scale := 2.5;
  Print(W.Scale * 2);
  Print(W.Cells[1, 2]);
  S := W.Cells[3, 4];
  Print(S);
  W.Cells[7, 8] := 'value';
  W.Slots[4] := 99;
  A := 1;
  B := 2;
  W.Swap(A, B);
  Print(IntToStr(A) + ' ' + IntToStr(B));
  with W do
  begin
    Caption := 'with';
    Print(Caption + ' ' + IntToStr(Total));
    Cells[0, 0] := Caption;
  end;
  W.Free;
end.
