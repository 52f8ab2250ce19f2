-- Makes one million closures that capture a value and calls each, and calls one closure passed
-- to a function four million times.
local function adder(n) return function(x) return x + n end end
local function apply(f, times)
  local acc = 0
  for i = 0, times - 1 do acc = f(acc) end
  return acc
end
local t = os.clock()
local sum = 0
for i = 0, 1000000 - 1 do
  local add = adder(i)
  sum = sum + add(1)
end
local step = 3
local total = apply(function(a) return a + step end, 4000000)
print("closures " .. sum .. " " .. total .. " " .. (os.clock() - t))
