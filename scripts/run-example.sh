#!/usr/bin/env bash
# Runs the bundled example method through the developer harness. The program cannot open a
# database yet; until it can, the example is a method file that zqlang runs on its own.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
harness="$build/tools/zqlang"
if [ ! -x "$harness" ]; then
  echo "Zq: the harness '$harness' is not built." >&2
  exit 1
fi
echo "Zq: running examples/hello.zq (zqlang run)"
"$harness" --resources "$root/resources" run "$root/examples/hello.zq"
