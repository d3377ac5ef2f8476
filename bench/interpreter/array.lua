-- Arrays: a 100,000-element integer array written, then read and rewritten element by element
-- in 20 passes.
local a = {}
for i = 1, 100000 do
  a[i] = i % 1000
end
local s = 0
for p = 1, 20 do
  for i = 1, 100000 do
    s = s + a[i]
    a[i] = (a[i] + p) % 1000
  end
end
print(s)
print(a[1])
print(a[100000])
