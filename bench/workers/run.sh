#!/usr/bin/env bash
# Workers beside CPython: 100,000 messages to one worker running an empty project method, and
# 100,000 items through queue.SimpleQueue to a consumer thread calling an empty function. Prints
# both rates (the best of ZQ_BENCH_RUNS runs, default 3) and their ratio; the target is at least
# half of CPython's rate.
#
#   bash bench/workers/run.sh [BUILD_DIR]      (default: build-bench, an optimised build)
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-build-bench}"
program="$build/bench/zq_worker_bench"
python="$(command -v python3 || true)"
runs="${ZQ_BENCH_RUNS:-3}"
if [ ! -x "$program" ] || [ -z "$python" ]; then
    echo "worker bench: needs $program (target zq_worker_bench) and python3" >&2
    exit 2
fi
best() {
    local top=0 rate
    for _ in $(seq 1 "$runs"); do
        rate=$("$@") || return 1
        [ "$rate" -gt "$top" ] && top=$rate
    done
    echo "$top"
}
zq=$(best "$program" 100000) || { echo "worker bench: zq_worker_bench failed" >&2; exit 1; }
py=$(best "$python" "$here/simplequeue.py" 100000) || { echo "worker bench: simplequeue.py failed" >&2; exit 1; }
ratio=$(awk -v a="$zq" -v b="$py" 'BEGIN { printf "%.2f", a / b }')
echo "workers: Zq $zq messages/s, CPython SimpleQueue $py items/s, ratio $ratio (target 0.50)"
