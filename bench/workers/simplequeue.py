# 100,000 items through queue.SimpleQueue to a consumer thread that calls an empty function:
# items per second, from the first put to the last call.
import queue
import sys
import threading
import time

count = int(sys.argv[1]) if len(sys.argv) > 1 else 100000


def empty():
    pass


items = queue.SimpleQueue()


def consume():
    for _ in range(count):
        items.get()
        empty()


start = time.perf_counter()
consumer = threading.Thread(target=consume)
consumer.start()
for n in range(count):
    items.put(n)
consumer.join()
print(round(count / (time.perf_counter() - start)))
