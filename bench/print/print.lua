-- print: serialise a nested list of n elements {i, {"k", i % 10}} to a string
-- in LISP form and print its length. Lua has no printer of its own: this is
-- the usual recursive serialiser, joining parts with table.concat.
local n = math.tointeger(tonumber(os.getenv("RAVN_BENCH_N") or "100000"))
local format, concat = string.format, table.concat

local function ser(v)
  local ty = type(v)
  if ty == "table" then
    local parts = {}
    for i = 1, #v do parts[i] = ser(v[i]) end
    return "(" .. concat(parts, " ") .. ")"
  elseif ty == "string" then
    return format("%q", v)
  else
    return tostring(v)
  end
end

local l = {}
for i = 0, n - 1 do l[i + 1] = {i, {"k", i % 10}} end
print(#ser(l))
