local function main()
  local parts = {}
  for i = 1, 20000 do parts[#parts + 1] = 'line number ' .. i .. ' with a little text to parse on it\n' end
  local s = table.concat(parts)
  local n, total = 0, 0
  local p = string.find(s, '\n', 1, true)
  while p do
    local t = string.sub(s, 1, p - 1)
    s = string.sub(s, p + 1)
    n = n + 1
    total = total + #t
    p = string.find(s, '\n', 1, true)
  end
  print(n)
  print(total)
end
main()
