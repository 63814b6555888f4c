-- Ack(2, N); N is the last argument (default 564).
local function ack(m, n)
  if m == 0 then return n + 1 end
  if n == 0 then return ack(m - 1, 1) end
  return ack(m - 1, ack(m, n - 1))
end
print(ack(2, tonumber(arg[#arg]) or 564))
