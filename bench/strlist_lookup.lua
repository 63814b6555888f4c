-- The peer of strlist_lookup.pas with Lua's own map: a table from name to
-- value and one from name to index.
local values, index = {}, {}
for i = 0, 999 do
  values['key' .. i] = 'value' .. i
  index['key' .. i] = i
end
local total, found, k = 0, 0, 0
for i = 1, 50000 do
  k = (k + 7919) % 1000
  total = total + #(values['key' .. k] or '')
  found = found + (index['key' .. k] or -1)
end
print(total)
print(found)
