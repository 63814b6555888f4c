// vprun:
program p;
var
  W: TWidget;
  V: Variant;
begin
  W := TWidget.Create(nil);
  // Published Boolean and Char properties read as a Boolean and a
  // one-character text.
  if W.Enabled = True then Print('enabled');
  W.Letter := 'q';
  if W.Letter = 'q' then Print('letter q');
  Print(VarType(W.Enabled));
  Print(VarType(W.Letter));
  Print(W.Letter + W.Letter);
  // Writing takes both forms.
  V := 0;
  W.Enabled := V;
  Print(W.Enabled);
  W.Enabled := not W.Enabled;
  Print(W.Enabled);
  V := 122;
  W.Letter := V;
  Print(W.Letter);
  W.Free;
end.
