-- The peer of strlist_sort_100000.pas: a table of 100000 lines sorted.
local lines, k = {}, 0
for i = 1, 100000 do
  k = (k + 7919) % 100000
  lines[i] = 'line' .. k
end
table.sort(lines)
print(#lines)
print(lines[1])
print(lines[100000 // 2 + 1])
print(lines[100000])
