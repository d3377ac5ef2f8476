#!/usr/bin/env bash
# Starts Zq on the example database examples/Contacts. Its structure and data files live in the
# build folder; zqlang makes them from the structure description and the methods beside it when
# they are missing. Zq runs "On Startup" and until Ctrl-C, which quits it after "On Exit".
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
program="$build/app/main/Zq"
harness="$build/tools/zqlang"
for tool in "$program" "$harness"; do
  if [ ! -x "$tool" ]; then
    echo "Zq: '$tool' is not built." >&2
    exit 1
  fi
done
folder="$build/examples/Contacts"
structure="$folder/Contacts.zqs"
data="$folder/Contacts.zqd"
if [ ! -e "$structure" ] && [ ! -e "$data" ]; then
  mkdir -p "$folder"
  "$harness" --resources "$root/resources" makedb "$root/examples/Contacts/Contacts.xml" "$folder" > /dev/null
elif [ ! -e "$structure" ] || [ ! -e "$data" ]; then
  # One of the two alone is kept as it is: nothing of the user's is replaced.
  echo "Zq: only one of '$structure' and '$data' exists; move it away to make the example again." >&2
  exit 1
fi
echo "Zq: opening the example database Contacts (Ctrl-C quits)"
exec "$program" "$structure" "$data"
