-- Reads N items out of a list of 1 000 objects by index and calls a method of
-- each (TItem(L.Items[I]).Total).  N is the last argument (default 500000;
-- read in whole rounds of the 1 000).
local n = tonumber(arg[#arg]) or 500000
local Item = {}
Item.__index = Item
function Item.new(price, qty) return setmetatable({price = price, qty = qty}, Item) end
function Item:total() return self.price * self.qty end
local items = {}
for i = 0, 999 do items[#items + 1] = Item.new(i % 100, i % 7 + 1) end
local sum = 0
for k = 1, n // 1000 do
  for i = 1, #items do sum = sum + items[i]:total() end
end
print(sum)
