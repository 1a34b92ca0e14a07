-- nth-scan: read every element of a list of 0..n-1 by index and sum them.
-- A Lua table's array part is indexed in O(1), not walked from the head.
local n = math.tointeger(tonumber(os.getenv("RAVN_BENCH_N") or "10000"))
local t = {}
for i = 1, n do t[i] = i - 1 end
local s = 0
for i = 1, n do s = s + t[i] end
print(s)
