-- strings: n appends build a string of pieces "x0".."x9"; a find loop counts
-- "x7", a second loop replaces each "x7" by "y7" one at a time (sub and ..),
-- a sub + upper loop counts the pieces that upper-case to "Y7", and the
-- upper-cased whole string is searched for "Y7". The string is built the Lua
-- way, in a table joined once by table.concat: linear, where repeated
-- concatenation is quadratic.
local n = math.tointeger(tonumber(os.getenv("RAVN_BENCH_N") or "20000"))
local parts = {}
for i = 0, n - 1 do parts[#parts + 1] = "x" .. (i % 10) end
local s = table.concat(parts)
local find = string.find
local cnt, p = 0, find(s, "x7", 1, true)
while p do
  cnt = cnt + 1
  p = find(s, "x7", p + 2, true)
end
local k = 0
p = find(s, "x7", 1, true)
while p do
  s = s:sub(1, p - 1) .. "y7" .. s:sub(p + 2)
  k = k + 1
  p = find(s, "x7", p + 2, true)
end
local m = 0
for i = 1, 2 * n, 2 do
  if s:sub(i, i + 1):upper() == "Y7" then m = m + 1 end
end
local u, h = s:upper(), 0
p = find(u, "Y7", 1, true)
while p do
  h = h + 1
  p = find(u, "Y7", p + 2, true)
end
print(#s .. " " .. cnt .. " " .. k .. " " .. m .. " " .. h)
