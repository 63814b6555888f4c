// vprun: --pplus
program p;
type
  TIntProc = procedure(X: Integer);
  TM = class(TWidget)
  public
    procedure Show(X: Integer);
  end;
procedure TM.Show(X: Integer);
begin
  Print('Show ' + IntToStr(X) + ' on ' + Caption);
end;
var
  a, b: TM;
  P: TIntProc;
begin
  a = TM.Create(nil);
  a.Caption = 'a';
  b = TM.Create(nil);
  b.Caption = 'b';
  P = @b.Show;
  a.Show(1);
  P(2);
  if a.Caption == 'a' then
    P = @a.Show;
  end;
  b.Show(3);
  P(4);
  a.Free;
  b.Free;
end.
