# Arrays: a 100,000-element integer array written, then read and rewritten element by element
# in 20 passes.
def main():
    a = [0] * 100001
    for i in range(1, 100001):
        a[i] = i % 1000
    s = 0
    for p in range(1, 21):
        for i in range(1, 100001):
            s = s + a[i]
            a[i] = (a[i] + p) % 1000
    print(s)
    print(a[1])
    print(a[100000])


main()
