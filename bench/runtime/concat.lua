-- Builds a text by `s = s .. "x"` 50000 times: each step makes a new string one longer.
local t = os.clock()
local s = ""
for i = 0, 50000 - 1 do s = s .. "x" end
print("concat " .. #s .. " " .. (os.clock() - t))
