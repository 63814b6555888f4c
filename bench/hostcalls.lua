local abs = math.abs
local sum = 0
for i = 1, 1000000 do
  sum = sum + abs(-i)
end
print(sum)
