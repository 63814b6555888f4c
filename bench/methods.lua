local Account = {}
Account.__index = Account
function Account.new() return setmetatable({balance = 0, moves = 0}, Account) end
function Account:deposit(amount)
  self.balance = self.balance + amount
  self.moves = self.moves + 1
end
local account = Account.new()
for i = 1, 1000000 do
  account:deposit(i % 10)
end
print(account.balance)
print(account.moves)
