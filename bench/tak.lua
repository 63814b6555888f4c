-- Tak(X, Y, Z); X, Y and Z are the last three arguments (default 24 12 6).
local function tak(x, y, z)
  if y < x then return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y)) end
  return z
end
local x, y, z = 24, 12, 6
if #arg >= 3 then
  x, y, z = tonumber(arg[#arg - 2]) or x, tonumber(arg[#arg - 1]) or y, tonumber(arg[#arg]) or z
end
print(tak(x, y, z))
