#!/usr/bin/env bash
# 'make run' twice on a fresh copy of the example: each run ends by itself with status 0, the
# second reopens the files the first made, and what both printed equals the golden transcript.
# ZQ_UPDATE_GOLDEN=1 rewrites the golden file.
# Usage: run.sh BUILD WORK
set -uo pipefail
build=$1 work=$2
root=$(cd "$(dirname "$0")/../../.." && pwd)
golden="$root/examples/Contacts/tests/run.golden"
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" ZQ_EXAMPLE_FOLDER="$work/Contacts"
unset ZQ_WINDOW_TRANSCRIPT
for run in 1 2; do
  timeout 60 bash "$root/scripts/run-example.sh" "$build" >> "$work/out" 2>> "$work/err"
  status=$?
  [ "$status" -eq 0 ] || fail "run $run: exit status $status: $(cat "$work/err")"
done
if [ "${ZQ_UPDATE_GOLDEN:-0}" = 1 ]; then
  cp "$work/out" "$golden"
fi
diff -u "$golden" "$work/out" || fail "the transcript differs from $golden"
echo "ok"
