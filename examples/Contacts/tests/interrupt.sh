#!/usr/bin/env bash
# Zq on the example's structure, with a record in it and start and exit methods that only log (the
# example's own quit by themselves): the interrupt signal ends it with status 0 and without a
# question, and the data file opens again with what it held, and with the one log record its On
# Startup method saved and the one its On Exit method saved.
# Usage: interrupt.sh ZQ ZQLANG RESOURCES WORK
set -uo pipefail
program=$1 harness=$2 resources=$3 work=$4
source "$(dirname "$0")/interrupt-common.sh"

rm -rf "$work"
mkdir -p "$work/home"
make_logging_contacts "$work"

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" "$program" "$work/Contacts.zqs" "$work/Contacts.zqd" \
  > "$work/out" 2> "$work/err" &
pid=$!
sleep 1
kill -0 "$pid" 2> /dev/null || fail "Zq ended before the signal: $(cat "$work/err")"
kill -INT "$pid"
check_interrupted "" "$pid" "$work/err" "$work"
expected=$(printf 'On Startup\nOn Exit\n')
[ "$logged" = "$expected" ] || fail "the log holds '$logged', not one On Startup and one On Exit record: $(cat "$work/err")"
echo "ok"
