program methods;
type
  TAccount = class
  public
    Balance: Integer;
    Moves: Integer;
    procedure Deposit(Amount: Integer);
  end;
procedure TAccount.Deposit(Amount: Integer);
begin
  Balance := Balance + Amount;
  Moves := Moves + 1;
end;
var
  account: TAccount;
  i: Integer;
begin
  account := TAccount.Create;
  for i := 1 to 1000000 do
    account.Deposit(i mod 10);
  Print(account.Balance);
  Print(account.Moves);
  account.Free;
end.
