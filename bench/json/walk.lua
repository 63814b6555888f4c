-- The same work as walk.pas: parse, walk the records by field name, build
-- an array of computed floats and write it (lua-cjson).
local cjson = require 'cjson'
local f = assert(io.open('bench.json', 'rb'))
local text = f:read('a')
f:close()
local records = cjson.decode(text)
local prices = {}
local total, years = 0.0, 0.0
local tagCount, houses = 0, 0
for _, r in ipairs(records) do
  total = total + r.price
  tagCount = tagCount + #r.tags
  houses = houses + r.address.house
  for _, h in ipairs(r.history) do years = years + h.year end
  prices[#prices + 1] = r.price * r.ratio
end
-- Rounded half to even, as Round and Python's round do.
local function round(x)
  local f = math.floor(x)
  local d = x - f
  if d > 0.5 or (d == 0.5 and f % 2 == 1) then f = f + 1 end
  return string.format('%d', f)
end
print(#records)
print(string.format('%d', tagCount))
print(string.format('%d', houses))
print(round(total))
print(round(years))
print(#cjson.encode(prices))
