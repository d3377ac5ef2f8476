# Sourced by the comparison scripts with the build folder as $1 (default: build-bench, an
# optimised build): sets root, build, zqlang, python and runs (ZQ_BENCH_RUNS, default 3).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-build-bench}"
case "$build" in
    /*) ;;
    *) build="$root/$build" ;;
esac
zqlang="$build/tools/zqlang"
runs="${ZQ_BENCH_RUNS:-3}"
python="$(command -v python3 || true)"
