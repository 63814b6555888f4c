-- bench/arraygrow.pas: a table grown one element at a time, N times (the
-- last argument, default 100000); prints the sum.
local n = tonumber(arg[#arg]) or 100000
local a = {}
for i = 0, n - 1 do
  a[i + 1] = i
end
local s = 0
for i = 1, n do
  s = s + a[i]
end
print(s)
