-- Walks a text of 1000000 characters by index.
local s = string.rep('abcd,efgh ', 1000000 // 10)
local letters, commas = 0, 0
for i = 1, #s do
  local c = string.sub(s, i, i)
  if c == ',' then
    commas = commas + 1
  elseif c ~= ' ' then
    letters = letters + 1
  end
end
print(#s .. ' ' .. letters .. ' ' .. commas)
