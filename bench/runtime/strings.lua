-- Builds a text of 300000 numbers joined by commas, splits it and adds up the parts' lengths.
local t = os.clock()
local buf = {}
for i = 0, 300000 - 1 do
  if i > 0 then buf[#buf + 1] = "," end
  buf[#buf + 1] = "item" .. i
end
local text = table.concat(buf)
local parts = {}
for p in string.gmatch(text, "[^,]+") do parts[#parts + 1] = p end
local total = 0
for _, p in ipairs(parts) do total = total + #p end
print("strings " .. #parts .. " " .. total .. " " .. (os.clock() - t))
