#!/usr/bin/env bash
# Zq on the example's structure, with a record in it and start and exit methods that only log (the
# example's own quit by themselves): the interrupt signal ends it with status 0 and without a
# question, and the data file opens again with what it held, and with the one log record its On
# Startup method saved and the one its On Exit method saved.
# Usage: interrupt.sh ZQ ZQLANG RESOURCES WORK
set -uo pipefail
program=$1 harness=$2 resources=$3 work=$4
root=$(cd "$(dirname "$0")/../../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/home" "$work/source/Methods"
cp "$root/examples/Contacts/Contacts.xml" "$work/source/"
for method in "On Startup" "On Exit"; do
  printf 'Create Record([Log])\n[Log]What:="%s"\nSave Record([Log])\n' "$method" > "$work/source/Methods/$method.zq"
done
"$harness" --resources "$resources" makedb "$work/source/Contacts.xml" "$work" > /dev/null ||
  fail "makedb"
db=(--structure "$work/Contacts.zqs" --data "$work/Contacts.zqd")
printf 'Create Record([People])\n[People]First_Name:="Ann"\nSave Record([People])\n' > "$work/create.zq"
printf 'All Records([People])\nFirst Record([People])\n_Print([People]First_Name)\n' \
  > "$work/list.zq"
"$harness" --resources "$resources" run "${db[@]}" "$work/create.zq" || fail "creating a record"

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" "$program" "$work/Contacts.zqs" "$work/Contacts.zqd" \
  > "$work/out" 2> "$work/err" &
pid=$!
sleep 1
kill -0 "$pid" 2> /dev/null || fail "Zq ended before the signal: $(cat "$work/err")"
kill -INT "$pid"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2> /dev/null; then
  kill -KILL "$pid"
  fail "Zq did not end within 10 seconds of the interrupt"
fi
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$work/err")"
if grep -qi "alert\|quit anyway\|tasks pending" "$work/err"; then
  fail "a question was asked: $(cat "$work/err")"
fi
listed=$("$harness" --resources "$resources" run "${db[@]}" "$work/list.zq") || fail "the data does not open again"
[ "$listed" = "Ann" ] || fail "the data holds '$listed', not 'Ann'"
# The log in record order; the third line is empty when there is no third record.
printf 'All Records([Log])\nFirst Record([Log])\n_Print([Log]What)\nNext Record([Log])\n_Print([Log]What)\nNext Record([Log])\n_Print([Log]What)\n' \
  > "$work/log.zq"
logged=$("$harness" --resources "$resources" run "${db[@]}" "$work/log.zq") || fail "the log cannot be read"
expected=$(printf 'On Startup\nOn Exit\n')
[ "$logged" = "$expected" ] || fail "the log holds '$logged', not one On Startup and one On Exit record: $(cat "$work/err")"
echo "ok"
