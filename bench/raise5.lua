local function fail(i)
  error('bad ' .. i, 0)
end
local function level4(i) fail(i) end
local function level3(i) level4(i) end
local function level2(i) level3(i) end
local function level1(i) level2(i) end
local n, len = 0, 0
for i = 1, 100000 do
  local ok, e = pcall(level1, i)
  if not ok then
    n = n + 1
    len = len + #e
  end
end
print(n .. ' ' .. len)
