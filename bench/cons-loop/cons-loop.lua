-- cons-loop: build a list of the integers 1..n one element at a time, reverse
-- it, sum it; prints the sum and the length. Lua's list is a table (array
-- part) grown at its end and reversed in place by swapping.
local n = math.tointeger(tonumber(os.getenv("RAVN_BENCH_N") or "1000000"))
local t = {}
for x = 1, n do t[x] = x end
local i, j = 1, #t
while i < j do
  t[i], t[j] = t[j], t[i]
  i, j = i + 1, j - 1
end
local s = 0
for k = 1, #t do s = s + t[k] end
print(s .. " " .. #t)
