-- The peer of strlist_sort.pas: a table of N lines sorted; N is the last
-- argument (default 100000).
local n = tonumber(arg[#arg]) or 100000
local lines, k = {}, 0
for i = 1, n do
  k = (k + 7919) % n
  lines[i] = 'line' .. k
end
table.sort(lines)
print(#lines)
print(lines[1])
print(lines[n // 2 + 1])
print(lines[n])
