-- Splits a text of one million words (drawn from 5000) at its spaces and counts each word in a map.
local t = os.clock()
local parts = {}
local x = 12345
for i = 1, 1000000 do
  x = (x * 1103515245 + 12345) % 2147483648
  parts[i] = "w" .. (x // 65536) % 5000
end
local text = table.concat(parts, " ")
local counts = {}
local n = 0
for w in string.gmatch(text, "[^ ]+") do
  n = n + 1
  local c = counts[w]
  counts[w] = c == nil and 1 or c + 1
end
local distinct, most = 0, 0
for w, c in pairs(counts) do
  distinct = distinct + 1
  if c > most then most = c end
end
print("words " .. n .. " " .. distinct .. " " .. most .. " " .. (os.clock() - t))
