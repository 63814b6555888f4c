local function make(depth)
  if depth == 0 then return {left = false, right = false} end
  return {left = make(depth - 1), right = make(depth - 1)}
end

local function check(node)
  if not node.left then return 1 end
  return 1 + check(node.left) + check(node.right)
end

local tree = make(16)
print(check(tree))
tree = nil
local total = 0
for i = 1, 16 do
  tree = make(12)
  total = total + check(tree)
  tree = nil
end
print(total)
