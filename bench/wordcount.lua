-- Cuts the N words of a text out by position (three in eight of them Cyrillic;
-- Lua's strings are bytes, so the counts in characters use utf8.len).  N is
-- the last argument (default 100000).
local size = tonumber(arg[#arg]) or 100000
local words = {'alpha', 'да', 'beta', 'нет', 'gamma', 'дом', 'x', 'delta'}
local parts = {}
for i = 0, size - 1 do parts[#parts + 1] = words[i % 8 + 1] .. ' ' end
local text = table.concat(parts)
local n = #text
local count, chars, hits = 0, 0, 0
local i = 1
while i <= n do
  local j = i
  while j <= n and string.byte(text, j) ~= 32 do j = j + 1 end
  local w = string.sub(text, i, j - 1)
  count = count + 1
  chars = chars + utf8.len(w)
  if w == 'дом' then hits = hits + 1 end
  i = j + 1
end
print(utf8.len(text) .. ' ' .. count .. ' ' .. chars .. ' ' .. hits)
