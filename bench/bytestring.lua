-- bench/bytestring.pas: N bytes (the last argument, default 800000) of
-- Windows-1251 Cyrillic letters read by index; prints the length and sum.
-- "copy" first: each byte cut out as a string of one, string.sub(s, i, i);
-- "back" first: a text of N characters mixing UTF-8 letters and such bytes
-- cut from its last character back to its first (its characters found
-- once, each a UTF-8 sequence or a byte).
local n = tonumber(arg[#arg]) or 800000
local letters = string.char(0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9)
local s = string.rep(letters, n // 10)
local total = 0
if #arg > 1 and arg[#arg - 1] == 'back' then
  local piece = 'абвгд' .. string.char(0xE5, 0xE6, 0xE7, 0xE8, 0xE9)
  local t = string.rep(piece, n // 10)
  local chars = {}
  for c in string.gmatch(t, '[\0-\x7F\xC2-\xFD][\x80-\xBF]*') do chars[#chars + 1] = c end
  local d, e, nd, ne = 'д', string.char(0xE5), 0, 0
  for i = #chars, 1, -1 do
    local c = chars[i]
    if c == d then nd = nd + 1 elseif c == e then ne = ne + 1 end
  end
  print(#chars .. ' ' .. nd .. ' ' .. ne)
  os.exit(0)
elseif #arg > 1 and arg[#arg - 1] == 'copy' then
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
