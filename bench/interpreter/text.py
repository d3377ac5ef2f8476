# Text: 100,000 appends to one string, then 1,000 searches for pieces near its end.
def main():
    t = ""
    for i in range(1, 100001):
        t = t + ("item" + str(i) + ";")
    print(len(t))
    found = 0
    for j in range(1, 1001):
        found = found + t.find("item" + str(99000 + j) + ";") + 1
    print(found)


main()
