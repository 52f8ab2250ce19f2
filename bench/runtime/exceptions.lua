-- Throws and catches an error object 1000000 times, each thrown two calls below its handler.
local function fail(i) error({code = i}) end
local function work(i) if i >= 0 then fail(i) end return 0 end
local t = os.clock()
local caught, sum = 0, 0
for i = 0, 1000000 - 1 do
  local ok, e = pcall(work, i)
  if not ok then
    caught = caught + 1
    sum = sum + e.code
  end
end
print("exceptions " .. caught .. " " .. sum .. " " .. (os.clock() - t))
