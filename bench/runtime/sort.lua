-- Sorts one million pseudo-random numbers with a quicksort written in the script.
local function qsort(a, lo, hi)
  while lo < hi do
    local p = a[(lo + hi) // 2]
    local i, j = lo, hi
    while i <= j do
      while a[i] < p do i = i + 1 end
      while a[j] > p do j = j - 1 end
      if i <= j then a[i], a[j] = a[j], a[i]; i = i + 1; j = j - 1 end
    end
    if j - lo < hi - i then qsort(a, lo, j); lo = i else qsort(a, i, hi); hi = j end
  end
end
local t = os.clock()
local a = {}
local x = 12345
for i = 0, 1000000 - 1 do x = (x * 1103515245 + 12345) % 2147483648; a[i] = x end
qsort(a, 0, 1000000 - 1)
for i = 1, 1000000 - 1 do if a[i - 1] > a[i] then print("not sorted") end end
print("sort " .. 1000000 .. " " .. (os.clock() - t))
