# Calls: a function with two parameters called 1,000,000 times in a loop.
def add(a, b):
    return a + b


def main():
    s = 0
    for i in range(1, 1000001):
        s = s + add(i, 3)
    print(s)


main()
