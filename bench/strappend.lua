-- The text of bench/strappend.pas: N pieces "K," (N the last argument,
-- default 100000), built the linear Lua way (a buffer table) whatever the
-- place named first.
local n = tonumber(arg[#arg]) or 100000
local parts = {}
for i = 1, n do
  parts[#parts + 1] = tostring(i) .. ','
end
print(#table.concat(parts))
