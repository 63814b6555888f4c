-- Fib(N); N is the last argument (default 27).
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
print(fib(tonumber(arg[#arg]) or 27))
