local total, count = 0, 0
for i = 1, 100000 do
  local line = tostring(i) .. ';C' .. tostring(i % 7) .. ';' .. tostring(i % 1000)
  local p = string.find(line, ';', 1, true)
  local id = tonumber(string.sub(line, 1, p - 1))
  local rest = string.sub(line, p + 1)
  p = string.find(rest, ';', 1, true)
  local code = string.sub(rest, 1, p - 1)
  local amount = tonumber(string.sub(rest, p + 1))
  if code == 'C3' then count = count + 1 end
  total = total + amount + id % 2
end
print(total)
print(count)
