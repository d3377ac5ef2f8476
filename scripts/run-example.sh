#!/usr/bin/env bash
# Starts the main job on the bundled example. The program cannot open a database or run a method
# file yet; until it can, this says so plainly after the build.
set -euo pipefail
build=${1:-build}
echo "Zq: the build in '$build' is complete."
echo "Zq: the program cannot open a database or run a method file yet, so there is no example to start (see README, 'Not built yet')."
