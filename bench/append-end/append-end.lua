-- append-end: grow a list at its end n times, then print its length and sum.
-- Lua appends with t[#t + 1] = x, amortised O(1): linear in total where the
-- LISP idiom (setq l (append l (list x))) is quadratic.
local n = math.tointeger(tonumber(os.getenv("RAVN_BENCH_N") or "20000"))
local t = {}
for x = 0, n - 1 do t[#t + 1] = x end
local s = 0
for i = 1, #t do s = s + t[i] end
print(#t .. " " .. s)
