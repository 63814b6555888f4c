-- Records and an array of them: N rounds (the last argument, default 10)
-- over 32 000 tables of three fields, each round adding to every pts[i].tag
-- and summing cross(pts[i], pts[i + 1]) (Lua passes the tables themselves).
local n = tonumber(arg[#arg]) or 10
local function cross(a, b) return a.x * b.y - a.y * b.x end
local pts = {}
for i = 0, 31999 do pts[i] = {x = 0, y = 0, tag = 0} end
for i = 0, 31999 do
  pts[i].x = i
  pts[i].y = i % 7
  pts[i].tag = 0
end
local sum = 0
for r = 1, n do
  for i = 0, 31999 do pts[i].tag = pts[i].tag + pts[i].y + r end
  for i = 0, 31998 do sum = sum + cross(pts[i], pts[i + 1]) end
end
for i = 0, 31999 do sum = sum + pts[i].tag end
print(sum)
