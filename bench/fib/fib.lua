-- fib: naive doubly recursive Fibonacci, fib(27).
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

print(fib(math.tointeger(tonumber(os.getenv("RAVN_BENCH_N") or "27"))))
