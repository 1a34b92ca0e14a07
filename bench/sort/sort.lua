-- sort: sort n pseudo-random integers from x' = (214013 x + 2531011) mod 2^31,
-- seed 12345; print the length, smallest, largest and a checksum of the order.
local n = math.tointeger(tonumber(os.getenv("RAVN_BENCH_N") or "200000"))
local t = {}
local x = 12345
for i = 1, n do
  x = (214013 * x + 2531011) % 2147483648
  t[i] = x
end
table.sort(t)
local c = 0
for i = 1, #t do c = (c * 31 + t[i]) % 1000000007 end
print(#t .. " " .. t[1] .. " " .. t[#t] .. " " .. c)
