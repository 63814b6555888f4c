-- bench/bytestring.pas: N bytes (the last argument, default 800000) of
-- Windows-1251 Cyrillic letters read by index; prints the length and sum.
local n = tonumber(arg[#arg]) or 800000
local letters = string.char(0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9)
local s = string.rep(letters, n // 10)
local total = 0
for i = 1, #s do
  total = total + string.byte(s, i)
end
print(#s .. ' ' .. total)
