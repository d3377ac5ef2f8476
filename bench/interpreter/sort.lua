-- Sort: a 1,000,000-element integer array filled with a scattered sequence, then sorted.
local a = {}
for i = 1, 1000000 do
  a[i] = (i * 613) % 1000003
end
table.sort(a)
print(a[1])
print(a[500000])
print(a[1000000])
