-- A map of one million entries: insert, then look every key up (keys hashed, not an array).
local t = os.clock()
local m = {}
for i = 0, 1000000 - 1 do m[i * 7 + 1000000000] = i * 2 end
local sum = 0
for i = 0, 1000000 - 1 do sum = sum + m[i * 7 + 1000000000] end
local n = 0
for _ in pairs(m) do n = n + 1 end
print("maps " .. n .. " " .. sum .. " " .. (os.clock() - t))
