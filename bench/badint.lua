-- Lua's tonumber answers nil for a bad text; strtoint raises as StrToInt
-- does, with the platform's message.
local function strtoint(s)
  local n = math.tointeger(tonumber(s))
  if not n then error('"' .. s .. '" is not a valid integer value', 0) end
  return n
end
local bad, sum = 0, 0
for i = 1, 100000 do
  local s
  if i % 10 == 0 then s = tostring(i) else s = i .. '?' end
  local ok, v = pcall(strtoint, s)
  if not ok then
    v = 0
    bad = bad + 1
  end
  sum = sum + v
end
print(bad .. ' ' .. sum)
