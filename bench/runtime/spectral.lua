-- Spectral norm of the infinite matrix A(i, j) = 1 / ((i + j)(i + j + 1) / 2 + i + 1), n = 400.
local function A(i, j)
  local ij = i + j
  return 1.0 / (ij * (ij + 1) // 2 + i + 1)
end
local function Av(x, y, n)
  for i = 0, n - 1 do
    local a = 0.0
    for j = 0, n - 1 do a = a + A(i, j) * x[j] end
    y[i] = a
  end
end
local function Atv(x, y, n)
  for i = 0, n - 1 do
    local a = 0.0
    for j = 0, n - 1 do a = a + A(j, i) * x[j] end
    y[i] = a
  end
end
local function AtAv(x, y, t, n) Av(x, t, n); Atv(t, y, n) end
local t0 = os.clock()
local n = 400
local u, v, t = {}, {}, {}
for i = 0, n - 1 do u[i] = 1.0; v[i] = 0.0; t[i] = 0.0 end
for i = 1, 10 do AtAv(u, v, t, n); AtAv(v, u, t, n) end
local vBv, vv = 0.0, 0.0
for i = 0, n - 1 do local vi = v[i]; vBv = vBv + u[i] * vi; vv = vv + vi * vi end
print("spectral " .. string.format("%.9f", math.sqrt(vBv / vv)) .. " " .. (os.clock() - t0))
