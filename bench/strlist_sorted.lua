-- The peer of strlist_sorted.pas: a table of N keys, each looked up once; the
-- keys sorted once at the end for the lines printed.  N is the last argument
-- (default 100000).
local n = tonumber(arg[#arg]) or 100000
local keys, k = {}, 0
for i = 1, n do
  k = (k + 7919) % n
  keys['key' .. k] = true
end
local found = 0
for i = 0, n - 1 do
  if keys['key' .. i] then found = found + 1 end
end
local ordered = {}
for key in pairs(keys) do ordered[#ordered + 1] = key end
table.sort(ordered)
print(#ordered)
print(found)
print(ordered[1])
print(ordered[n // 2 + 1])
print(ordered[n])
