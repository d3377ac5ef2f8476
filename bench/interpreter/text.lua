-- Text: 100,000 appends, then 1,000 searches for pieces near the end. A Lua string is immutable
-- and "t = t .. x" copies the whole text each time (quadratic), so the appends go through a
-- buffer table, the way Lua builds long strings.
local buffer = {}
for i = 1, 100000 do
  buffer[#buffer + 1] = "item" .. i .. ";"
end
local t = table.concat(buffer)
print(#t)
local found = 0
for j = 1, 1000 do
  found = found + string.find(t, "item" .. (99000 + j) .. ";", 1, true)
end
print(found)
