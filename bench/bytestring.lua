-- bench/bytestring.pas: N bytes (the last argument, default 800000) of
-- Windows-1251 Cyrillic letters read by index; prints the length and sum.
-- "copy" first: each byte cut out as a string of one, string.sub(s, i, i).
local n = tonumber(arg[#arg]) or 800000
local letters = string.char(0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9)
local s = string.rep(letters, n // 10)
local total = 0
if #arg > 1 and arg[#arg - 1] == 'copy' then
  for i = 1, #s do
    local t = string.sub(s, i, i)
    total = total + string.byte(t, 1)
  end
else
  for i = 1, #s do
    total = total + string.byte(s, i)
  end
end
print(#s .. ' ' .. total)
