-- Lua strings are immutable: the linear way is a buffer table.
local parts = {}
for i = 1, 200000 do
  parts[#parts + 1] = tostring(i) .. ','
end
local s = table.concat(parts)
print(#s)
