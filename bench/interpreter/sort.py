# Sort: a 1,000,000-element integer list filled with a scattered sequence, then sorted.
def main():
    a = [0] * 1000000
    for i in range(1, 1000001):
        a[i - 1] = (i * 613) % 1000003
    a.sort()
    print(a[0])
    print(a[499999])
    print(a[999999])


main()
