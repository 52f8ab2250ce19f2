-- Five million method calls on objects.
local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({total = 0}, Counter) end
function Counter:add(n) self.total = self.total + n; return self end
local t = os.clock()
local c, d = Counter.new(), Counter.new()
for i = 0, 2500000 - 1 do c:add(i); d:add(1) end
print("methods " .. (c.total + d.total) .. " " .. (os.clock() - t))
