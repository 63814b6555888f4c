local N = 100000
local a = {}
local function sort(l, r)
  local i, j = l, r
  local pivot = a[(l + r) // 2]
  repeat
    while a[i] < pivot do i = i + 1 end
    while a[j] > pivot do j = j - 1 end
    if i <= j then
      a[i], a[j] = a[j], a[i]
      i = i + 1
      j = j - 1
    end
  until i > j
  if l < j then sort(l, j) end
  if i < r then sort(i, r) end
end
local seed = 12345
for i = 0, N - 1 do
  seed = (seed * 1103 + 12345) % 1000003
  a[i] = seed
end
sort(0, N - 1)
local sorted = true
for i = 1, N - 1 do
  if a[i - 1] > a[i] then sorted = false end
end
print(sorted and "True" or "False")
print(a[0])
print(a[N - 1])
