# Loop: the sum of 1..10,000,000 in a counted loop (in a function, so that the names are locals).
def main():
    s = 0
    for i in range(1, 10000001):
        s = s + i
    print(s)


main()
