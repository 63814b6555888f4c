-- The peer of objects.pas: a chain of 1 000 000 tables with two fields.
local last = false
for i = 0, 999999 do
  last = {prev = last, value = i % 7}
end
local s, link = 0, last
while link do
  s = s + link.value
  link = link.prev
end
print(s)
