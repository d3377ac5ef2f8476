#!/usr/bin/env bash
# Records: 100,000 records created in one transaction and walked summing a field, through zqlang
# on a database of its own and through Python's sqlite3 on a file of its own, in the same run.
#
#   bash bench/records/run.sh [BUILD_DIR [--row]]   (default: build-bench, an optimised build)
#
# --row prints the result as a row of the interpreter comparison's table (bench/interpreter/run.sh
# calls it so); the exit status is then 1 when a program failed or the sums differ.
#
# Figures are CPU seconds (user + system) of the whole process, the best of ZQ_BENCH_RUNS runs
# (default 3), less the CPU time of the same program doing nothing (zqlang loads the language's
# resources and opens the database; Python starts). Both must print the same sum. The target is
# zqlang within 1.5 times Python's figure; a missed target is only shown.
set -u

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../paths.sh" "${1:-}"
row=0
[ "${2:-}" = --row ] && row=1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ ! -x "$zqlang" ] || [ -z "$python" ]; then
    echo "records: needs $zqlang and python3" >&2
    exit 1
fi

# CPU seconds of a command (user + system), its output in $work/out.
cpu() {
    /usr/bin/env time -f "%U %S" -o "$work/time" "$@" > "$work/out" 2> "$work/err" || return 1
    awk '{printf "%.3f", $1 + $2}' "$work/time"
}

best() {  # best CPU time over the runs of: setup-command ; command
    local setup="$1"; shift
    local best="" t
    for _ in $(seq "$runs"); do
        eval "$setup"
        t="$(cpu "$@")" || { cat "$work/err" >&2; return 1; }
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN{exit !(a < b)}'; then best="$t"; fi
    done
    echo "$best"
}

zqsetup='rm -rf "$work/db" && mkdir "$work/db" && "$zqlang" --resources "$root/resources" makedb "$root/tools/tests/data/people.xml" "$work/db" > /dev/null'
db=(--structure "$work/db/People.zqs" --data "$work/db/People.zqd")
echo '' > "$work/empty.zq"
zq_idle="$(best "$zqsetup" "$zqlang" --resources "$root/resources" run "${db[@]}" "$work/empty.zq")" || exit 1
zq="$(best "$zqsetup" "$zqlang" --resources "$root/resources" run "${db[@]}" "$here/records.zq")" || exit 1
zq_sum="$(cat "$work/out")"
pysetup='rm -f "$work/py.db"'
py_idle="$(best "$pysetup" "$python" -c pass)" || exit 1
py="$(best "$pysetup" "$python" "$here/records.py" "$work/py.db")" || exit 1
py_sum="$(cat "$work/out")"

zq_net="$(awk -v a="$zq" -v b="$zq_idle" 'BEGIN{printf "%.3f", a - b}')"
py_net="$(awk -v a="$py" -v b="$py_idle" 'BEGIN{printf "%.3f", a - b}')"
if [ "$zq_sum" != "$py_sum" ]; then
    echo "records: zqlang printed '$zq_sum', Python '$py_sum'" >&2
    [ $row -eq 1 ] && printf '%-10s %10s %10s %10s %10s %10s  %s\n' records wrong - "$py_net" - - \
        "zqlang printed $zq_sum, Python $py_sum"
    exit 1
fi
ratio="$(awk -v a="$zq_net" -v b="$py_net" 'BEGIN{printf "%.2f", a / b}')"
if [ $row -eq 1 ]; then
    met="$(awk -v r="$ratio" 'BEGIN{print (r <= 1.5) ? "met" : "missed"}')"
    printf '%-10s %10s %10s %10s %10s %10s  %s\n' records "$zq_net" - "$py_net" - "$ratio" "zq/python <= 1.5: $met"
    exit 0
fi
verdict="$(awk -v r="$ratio" 'BEGIN{print (r <= 1.5) ? "within target" : "target missed (1.5)"}')"
printf "records   zqlang %6.3f s   python sqlite3 %6.3f s   ratio %s   %s\n" "$zq_net" "$py_net" "$ratio" "$verdict"
