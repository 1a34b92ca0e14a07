-- assoc: n look-ups of the keys (i * 7919) mod 1000 in a table of the pairs
-- k -> k*k, k = 0..999; prints the sum of the values found. Lua's natural
-- table is hashed (O(1) per look-up) rather than a list searched in order.
local n = math.tointeger(tonumber(os.getenv("RAVN_BENCH_N") or "100000"))
local t = {}
for k = 0, 999 do t[k] = k * k end
local s = 0
for i = 0, n - 1 do s = s + t[i * 7919 % 1000] end
print(s)
