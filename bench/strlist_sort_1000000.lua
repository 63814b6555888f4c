-- The peer of strlist_sort_1000000.pas: a table of 1000000 lines sorted.
local lines, k = {}, 0
for i = 1, 1000000 do
  k = (k + 7919) % 1000000
  lines[i] = 'line' .. k
end
table.sort(lines)
print(#lines)
print(lines[1])
print(lines[1000000 // 2 + 1])
print(lines[1000000])
