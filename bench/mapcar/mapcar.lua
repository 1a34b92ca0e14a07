-- mapcar: map a function x -> 2x+1 over the list of 0..n-1 into a new table,
-- print the length and sum of the result. Lua has no map: a loop calls it.
local n = math.tointeger(tonumber(os.getenv("RAVN_BENCH_N") or "1000000"))
local function map(f, t)
  local r = {}
  for i = 1, #t do r[i] = f(t[i]) end
  return r
end
local t = {}
for i = 1, n do t[i] = i - 1 end
local r = map(function (e) return e + e + 1 end, t)
local s = 0
for i = 1, #r do s = s + r[i] end
print(#r .. " " .. s)
