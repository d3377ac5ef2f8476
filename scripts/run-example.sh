#!/usr/bin/env bash
# Starts Zq on the example database examples/Contacts. Its structure and data files live in the
# build folder (or in ZQ_EXAMPLE_FOLDER); zqlang makes them from the structure description and the
# methods beside it when they are missing. Its "On Startup" shows an alert and quits; "On Exit"
# shows another. The window system's transcript, with the alerts and their answers, goes to the
# standard output unless ZQ_WINDOW_TRANSCRIPT names another file.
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
folder=${ZQ_EXAMPLE_FOLDER:-$build/examples/Contacts}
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
echo "Zq: opening the example database Contacts"
export ZQ_WINDOW_TRANSCRIPT=${ZQ_WINDOW_TRANSCRIPT:-/dev/stdout}
exec "$program" "$structure" "$data"
