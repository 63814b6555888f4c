-- Walks a text of N characters by index; N is the last argument (default 100000).
local n = tonumber(arg[#arg]) or 100000
local s = string.rep('abcd,efgh ', n // 10)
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
