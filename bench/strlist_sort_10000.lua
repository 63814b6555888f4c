-- The peer of strlist_sort_10000.pas: a table of 10000 lines sorted.
local lines, k = {}, 0
for i = 1, 10000 do
  k = (k + 7919) % 10000
  lines[i] = 'line' .. k
end
table.sort(lines)
print(#lines)
print(lines[1])
print(lines[10000 // 2 + 1])
print(lines[10000])
