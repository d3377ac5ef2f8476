#!/usr/bin/env bash
# Interpreter comparison: the same programs run through zqlang, Lua 5.4 and Python 3.
#
#   bash bench/interpreter/run.sh [BUILD_DIR]      (default: build-bench, an optimised build)
#
# Environment: ZQ_BENCH_RUNS (runs per program, default 3; the fastest counts), ZQ_BENCH_ONLY
# (a space-separated subset of "sum sort text text-variable fib calls array records"),
# ZQ_BENCH_LIMIT (seconds a run may take before it is stopped and reported as too slow, default
# 300). The exit status is 1 when a
# program failed, was too slow or printed a wrong result; a missed speed target is only shown.
#
# Figures are CPU seconds (user + system) of the whole process, the best of the runs, less the CPU
# time of the same interpreter running an empty program (its start-up: zqlang loads the language's
# resources). CPU time rather than wall time, because the machine that runs this is often shared.
# Each program prints check values; a program whose output differs from Python's is reported as
# wrong and gets no ratio. The records program walks a database: it is compared with Python's
# sqlite3 module only (bench/records/run.sh measures it; Lua has no database binding here).
set -u

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../paths.sh" "$@"
only="${ZQ_BENCH_ONLY:-sum sort text text-variable fib calls array records}"
limit="${ZQ_BENCH_LIMIT:-300}"
lua="$(command -v lua5.4 || true)"
# A version manager's python3 is a shell script that starts the real one: time the real one.
if [ -n "$python" ]; then
    python="$("$python" -c 'import sys; print(sys.executable)' 2>/dev/null || echo "$python")"
fi

if [ ! -x "$zqlang" ]; then
    echo "interpreter bench: no zqlang in $build/tools (build the target zqlang there first)" >&2
    exit 2
fi
for tool in "$lua" "$python"; do
    if [ -z "$tool" ]; then
        echo "interpreter bench: lua5.4 and python3 are needed (scripts/install-deps.sh installs them)" >&2
        exit 2
    fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
: >"$work/empty.zq"
: >"$work/empty.lua"
: >"$work/empty.py"

# run_one TAG FILE: runs FILE with its interpreter; leaves its output in $work/TAG.out, its errors
# in $work/TAG.err and prints its CPU seconds, "failed" or "too-slow".
run_one() {
    local tag="$1" file="$2" status
    local -a command
    case "$file" in
        *.zq) command=("$zqlang" --resources "$root/resources" run "$file") ;;
        *.lua) command=("$lua" "$file") ;;
        *.py) command=("$python" "$file") ;;
    esac
    local TIMEFORMAT='%U %S'
    { time timeout "$limit" "${command[@]}" >"$work/$tag.out" 2>"$work/$tag.err"; } 2>"$work/$tag.time"
    status=$?
    if [ $status -eq 124 ]; then
        echo too-slow
        return
    fi
    # The error file of zqlang names the error that stopped the program (a missing command shows
    # as error 33).
    if [ $status -ne 0 ]; then
        echo failed
        return
    fi
    awk '{ printf "%.3f\n", $1 + $2 }' "$work/$tag.time"
}

# best TAG FILE: the lowest CPU time of $runs runs, or "failed" or "too-slow".
best() {
    local tag="$1" file="$2" lowest="" t i
    for ((i = 0; i < runs; i++)); do
        t="$(run_one "$tag" "$file")"
        if [ "$t" = failed ] || [ "$t" = too-slow ]; then
            echo "$t"
            return
        fi
        if [ -z "$lowest" ] || awk -v a="$t" -v b="$lowest" 'BEGIN { exit !(a < b) }'; then
            lowest="$t"
        fi
    done
    echo "$lowest"
}

# same_output A B: whether two outputs carry the same values, numbers compared as numbers (zqlang
# writes 13 significant digits and an exponent where the others write all digits).
same_output() {
    "$python" - "$1" "$2" <<'EOF'
import sys

def values(path):
    out = []
    for line in open(path, encoding="utf-8").read().split("\n"):
        line = line.strip()
        if not line:
            continue
        try:
            out.append(float(line))
        except ValueError:
            out.append(line.lower())
    return out

a, b = values(sys.argv[1]), values(sys.argv[2])
ok = len(a) == len(b) and all(
    (abs(x - y) <= 1e-12 * max(1.0, abs(x), abs(y))) if isinstance(x, float) and isinstance(y, float) else x == y
    for x, y in zip(a, b))
sys.exit(0 if ok else 1)
EOF
}

minus() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0.001) d = 0.001; printf "%.3f", d }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "Interpreter comparison ($(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg))"
echo "zqlang: $zqlang"
echo "lua:    $("$lua" -v 2>&1 | head -1)"
echo "python: $("$python" --version 2>&1)"
echo "CPU seconds, best of $runs, start-up subtracted; a run is stopped after $limit s"
echo

declare -A startup
for lang in zq lua py; do
    startup[$lang]="$(best "empty-$lang" "$work/empty.$lang")"
    if [ "${startup[$lang]}" = failed ]; then
        echo "interpreter bench: $lang cannot run an empty program:" >&2
        cat "$work/empty-$lang.err" >&2
        exit 1
    fi
done
echo "start-up: zqlang ${startup[zq]} s, lua ${startup[lua]} s, python ${startup[py]} s"
echo

declare -A title=(
    [sum]="loop summing 1..10,000,000"
    [sort]="1,000,000-element long array built and sorted"
    [text]="100,000 text appends then 1,000 searches"
    [text-variable]="the same, each part held in a variable and appended by \$t:=\$t+\$part"
    [fib]="recursive Fibonacci of 25 through a project method"
    [calls]="a method with two parameters called 1,000,000 times"
    [array]="100,000-element long array read and written element by element, 20 passes"
    [records]="100,000 records created, then walked summing a field (Python: sqlite3)"
)
# A variant of a program in one language only is compared with the others' programs.
declare -A reference=(
    [text-variable]="text"
)
# The target of each program: its ratio to Lua or to Python at most the factor given.
declare -A goal=(
    [sum]="python 1"
    [sort]="lua 2"
    [text]="lua 2"
    [text-variable]="lua 2"
    [fib]="lua 3"
    [calls]="lua 3"
    [array]="python 1"
    [records]="python 1.5"
)

printf '%-10s %10s %10s %10s %10s %10s  %s\n' test zqlang lua python zq/lua zq/python target
failures=0
declare -A measured=()
for name in $only; do
    if [ -z "${title[$name]+set}" ]; then
        echo "interpreter bench: no benchmark named '$name'" >&2
        exit 2
    fi
    if [ "$name" = records ]; then
        bash "$here/../records/run.sh" "$build" --row || failures=$((failures + 1))
        continue
    fi
    ref="${reference[$name]:-$name}"
    declare -A net=()
    for lang in lua py zq; do
        program="$name"
        [ "$lang" = zq ] || program="$ref"
        if [ -n "${measured[$program-$lang]+set}" ]; then
            net[$lang]="${measured[$program-$lang]}"
            continue
        fi
        t="$(best "$program-$lang" "$here/$program.$lang")"
        if [ "$t" = failed ] || [ "$t" = too-slow ]; then
            net[$lang]="$t"
        else
            net[$lang]="$(minus "$t" "${startup[$lang]}")"
        fi
        measured[$program-$lang]="${net[$lang]}"
    done
    note=""
    if [ "${net[py]}" = failed ] || [ "${net[lua]}" = failed ] || [ "${net[py]}" = too-slow ] ||
        [ "${net[lua]}" = too-slow ]; then
        note="reference program failed"
    elif ! same_output "$work/$ref-lua.out" "$work/$ref-py.out"; then
        note="Lua and Python disagree"
    fi
    if [ "${net[zq]}" = too-slow ]; then
        note="zqlang did not finish within $limit s"
    elif [ "${net[zq]}" = failed ]; then
        reason="$(grep -v '^$' "$work/$name-zq.err" | tail -1)"
        note="zqlang cannot run it: ${reason:-no message}"
        case "$reason" in
            *"Error 33"*) note="$note (a command it uses is not built yet)" ;;
        esac
    elif [ -z "$note" ] && ! same_output "$work/$name-zq.out" "$work/$ref-py.out"; then
        note="zqlang's output is wrong: $(tr '\n' ' ' <"$work/$name-zq.out")"
        net[zq]=wrong
    fi
    if [ -n "$note" ]; then
        failures=$((failures + 1))
        printf '%-10s %10s %10s %10s %10s %10s  %s\n' "$name" "${net[zq]}" "${net[lua]}" "${net[py]}" - - "$note"
        continue
    fi
    to_lua="$(ratio "${net[zq]}" "${net[lua]}")"
    to_py="$(ratio "${net[zq]}" "${net[py]}")"
    read -r against factor <<<"${goal[$name]}"
    measure="$to_lua"
    [ "$against" = python ] && measure="$to_py"
    target="zq/$against <= $factor: $(awk -v r="$measure" -v f="$factor" 'BEGIN { print (r <= f ? "met" : "missed") }')"
    printf '%-10s %10s %10s %10s %10s %10s  %s\n' "$name" "${net[zq]}" "${net[lua]}" "${net[py]}" "$to_lua" "$to_py" "$target"
done
echo
for name in $only; do
    echo "$name: ${title[$name]}"
done
exit $((failures > 0 ? 1 : 0))
