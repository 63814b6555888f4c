-- Builds a string of N pieces "K,"; N is the last argument (default 100000).
-- Lua strings are immutable: the linear way is a buffer table.
local n = tonumber(arg[#arg]) or 100000
local parts = {}
for i = 1, n do
  parts[#parts + 1] = tostring(i) .. ','
end
local s = table.concat(parts)
print(#s)
