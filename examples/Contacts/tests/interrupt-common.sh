# Shared by the interrupt tests, sourced: the example's structure with start and exit methods that
# only log, a data file holding one record, and the checks after Zq was interrupted.
# Needs program, harness, resources and work set.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

# Makes the database in DIR: structure, data file with the record "Ann" and an empty log.
make_logging_contacts() {
  local dir=$1 method
  mkdir -p "$work/source/Methods" "$dir"
  cp "$root/examples/Contacts/Contacts.xml" "$work/source/"
  for method in "On Startup" "On Exit"; do
    printf 'Create Record([Log])\n[Log]What:="%s"\nSave Record([Log])\n' "$method" > "$work/source/Methods/$method.zq"
  done
  "$harness" --resources "$resources" makedb "$work/source/Contacts.xml" "$dir" > /dev/null || fail "makedb"
  printf 'Create Record([People])\n[People]First_Name:="Ann"\nSave Record([People])\n' > "$work/create.zq"
  printf 'All Records([People])\nFirst Record([People])\n_Print([People]First_Name)\n' > "$work/list.zq"
  # The log in record order; the third line is empty when there is no third record.
  printf 'All Records([Log])\nFirst Record([Log])\n_Print([Log]What)\nNext Record([Log])\n_Print([Log]What)\nNext Record([Log])\n_Print([Log]What)\n' \
    > "$work/log.zq"
  "$harness" --resources "$resources" run --structure "$dir/Contacts.zqs" --data "$dir/Contacts.zqd" \
    "$work/create.zq" || fail "creating a record"
}

# Waits up to 10 seconds for Zq (PID) to end, then checks it ended with status 0 without a question
# (its standard error in ERR), and that the data in DIR opens again with its record. Sets logged to
# the log.
# Usage: check_interrupted LABEL PID ERR DIR
check_interrupted() {
  local label=$1 pid=$2 err=$3 dir=$4 status listed
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2> /dev/null; then
    kill -KILL "$pid"
    fail "${label}Zq did not end within 10 seconds of the interrupt"
  fi
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "${label}exit status $status: $(cat "$err")"
  if grep -qi "alert\|quit anyway\|tasks pending" "$err"; then
    fail "${label}a question was asked: $(cat "$err")"
  fi
  local db=(--structure "$dir/Contacts.zqs" --data "$dir/Contacts.zqd")
  listed=$("$harness" --resources "$resources" run "${db[@]}" "$work/list.zq") ||
    fail "${label}the data does not open again"
  [ "$listed" = "Ann" ] || fail "${label}the data holds '$listed', not 'Ann'"
  logged=$("$harness" --resources "$resources" run "${db[@]}" "$work/log.zq") ||
    fail "${label}the log cannot be read"
}
