local function fail(i)
  error('bad ' .. i, 0)
end
local n, len = 0, 0
for i = 1, 100000 do
  local ok, e = pcall(fail, i)
  if not ok then
    n = n + 1
    len = len + #e
  end
end
print(n .. ' ' .. len)
