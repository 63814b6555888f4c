-- Lua strings are immutable: the linear way is a buffer table.
local n = 160000
local parts = {}
for i = 1, n do
  parts[#parts + 1] = tostring(i) .. ';' .. string.format('%.2f', i * 1.37 + 0.25) .. '\n'
end
local s = table.concat(parts)
print(n .. ' ' .. #s)
