# Records: 100,000 rows inserted one by one in one transaction, then walked with a cursor summing
# their ages.
import sqlite3
import sys


def main(path):
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE People(Name TEXT, Age INTEGER, Notes TEXT)")
    with db:
        for i in range(1, 100001):
            db.execute("INSERT INTO People(Name, Age) VALUES (?, ?)", ("Person " + str(i), i % 90))
    total = 0
    for (age,) in db.execute("SELECT Age FROM People ORDER BY rowid"):
        total += age
    print(total)
    db.close()


main(sys.argv[1])
