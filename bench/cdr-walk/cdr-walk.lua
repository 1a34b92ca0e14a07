-- cdr-walk: build a list of the integers 1..n and walk it element by element,
-- counting and summing. Lua walks the table's array part with a numeric for.
local n = math.tointeger(tonumber(os.getenv("RAVN_BENCH_N") or "1000000"))
local t = {}
for x = 1, n do t[x] = x end
local c, s = 0, 0
for k = 1, #t do
  c = c + 1
  s = s + t[k]
end
print(c .. " " .. s)
