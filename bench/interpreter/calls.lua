-- Calls: a function with two parameters called 1,000,000 times in a loop.
local function add(a, b)
  return a + b
end
local s = 0
for i = 1, 1000000 do
  s = s + add(i, 3)
end
print(s)
