// vprun: --pplus
program p;
var
  W: TWidget;
begin
  W = TWidget.Create(nil);
  if W.Enabled == True then
    Print('enabled');
  end;
  W.Letter = 'q';
  if W.Letter == 'q' then
    Print('letter q');
  end;
  W.Enabled = False;
  if W.Enabled == False then
    Print('disabled');
  end;
  W.Free;
end.
