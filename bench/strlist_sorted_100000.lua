-- The peer of strlist_sorted_100000.pas: a table of 100000 keys, each looked
-- up once; the keys sorted once at the end for the lines printed.
local keys, k = {}, 0
for i = 1, 100000 do
  k = (k + 7919) % 100000
  keys['key' .. k] = true
end
local found = 0
for i = 0, 99999 do
  if keys['key' .. i] then found = found + 1 end
end
local ordered = {}
for key in pairs(keys) do ordered[#ordered + 1] = key end
table.sort(ordered)
print(#ordered)
print(found)
print(ordered[1])
print(ordered[100000 // 2 + 1])
print(ordered[100000])
