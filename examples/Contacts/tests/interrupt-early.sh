#!/usr/bin/env bash
# Zq interrupted while it starts, as a script's background job is (SIGINT ignored when it is
# launched): received before the program even runs, then at several moments of its start (its
# initialisation, the opening of the database, On Startup). Each time it ends within 10 seconds
# with status 0 and without a question, its data opens again with what it held, and On Startup ran
# to its end followed by On Exit, or neither ran.
# The launcher holds SIGINT across the program's start (a held signal stays pending even while
# ignored), so that the moment the signal is sent is the only thing that varies.
# Usage: interrupt-early.sh ZQ ZQLANG RESOURCES WORK
set -uo pipefail
program=$1 harness=$2 resources=$3 work=$4
source "$(dirname "$0")/interrupt-common.sh"

rm -rf "$work"
make_logging_contacts "$work/clean"

# Starts the program with SIGINT ignored and held, and tells it is about to by the file READY;
# "pending" sends the signal before the program runs.
# Usage: launch MOMENT READY PROGRAM ARGUMENTS...
launch() {
  exec python3 -c '
import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_IGN)
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})
if sys.argv[1] == "pending":
    os.kill(os.getpid(), signal.SIGINT)
open(sys.argv[2], "w").close()
os.execv(sys.argv[3], sys.argv[3:])
' "$@"
}

for moment in pending 0 0.01 0.02 0.03 0.05 0.1 0.2 0.4; do
  run="$work/$moment"
  mkdir -p "$run/home"
  cp "$work/clean/"Contacts.* "$run/"
  HOME="$run/home" XDG_CONFIG_HOME="$run/home/.config" launch "$moment" "$run/ready" "$program" "$run/Contacts.zqs" \
    "$run/Contacts.zqd" > "$run/out" 2> "$run/err" &
  pid=$!
  for _ in $(seq 1 100); do
    [ -e "$run/ready" ] && break
    sleep 0.1
  done
  [ -e "$run/ready" ] || fail "$moment: the launcher did not start"
  if [ "$moment" != pending ]; then
    sleep "$moment"
    kill -INT "$pid" 2> /dev/null
  fi
  check_interrupted "$moment: " "$pid" "$run/err" "$run"
  case "$logged" in
    "" | $'On Startup\nOn Exit') ;;
    *) fail "$moment: the log holds '$logged', not one On Startup and one On Exit record, nor none: $(cat "$run/err")" ;;
  esac
done
echo "ok"
