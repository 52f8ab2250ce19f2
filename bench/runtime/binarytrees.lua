-- Binary trees: allocates and drops many short-lived trees of two-element tables beside one
-- long-lived tree, so the collector runs often over a live heap (maximum depth 14).
local function bottomUp(depth)
  if depth == 0 then return {} end
  depth = depth - 1
  return {bottomUp(depth), bottomUp(depth)}
end
local function check(tree)
  if #tree == 0 then return 1 end
  return 1 + check(tree[1]) + check(tree[2])
end
local t = os.clock()
local minDepth, maxDepth = 4, 14
local stretch = maxDepth + 1
print("stretch tree of depth " .. stretch .. " check: " .. check(bottomUp(stretch)))
local longLived = bottomUp(maxDepth)
for depth = minDepth, maxDepth, 2 do
  local iterations = 1 << (maxDepth - depth + minDepth)
  local sum = 0
  for i = 1, iterations do sum = sum + check(bottomUp(depth)) end
  print(iterations .. " trees of depth " .. depth .. " check: " .. sum)
end
print("long lived tree of depth " .. maxDepth .. " check: " .. check(longLived))
print("binarytrees " .. (os.clock() - t))
