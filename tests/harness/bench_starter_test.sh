#!/usr/bin/env bash
# The benchmarks' starters end their MariaDB server with the program:
# orvbench::RunPrivately (bench_starter_probe), which measures in a child
# process, and clientbench::Main (client_bench_probe), which measures in
# the program itself beside an installation of the tests' helpers. At the
# normal end and on SIGINT (Ctrl-C, to the process group), SIGTERM or
# SIGHUP (to the program alone) the server is stopped and its data and
# every folder the program made removed by the time the program has
# ended, and the measuring child ends with it; killed outright (SIGKILL),
# the server and its data are gone within a few seconds.
#   bench_starter_test.sh FIXTURE_SCRIPT BENCH_STARTER_PROBE CLIENT_BENCH_PROBE WORK_DIR
set -euo pipefail
fixture=$1
declare -A probes=([starter]=$2 [client]=$3)
work=$4
# shellcheck source=tests/harness/interrupt_support.sh
. "$(dirname "${BASH_SOURCE[0]}")/interrupt_support.sh"

#   probe | case | signal (none: the normal end) | whom it reaches | exit status | seconds the traces may take
cases=(
  "starter|end|none|-|0|0"
  "starter|SIGINT|INT|group|130|0"
  "starter|SIGTERM|TERM|alone|143|0"
  "starter|SIGKILL|KILL|alone|137|$WATCH_SECONDS"
  "client|SIGINT|INT|group|130|0"
  "client|SIGTERM|TERM|alone|143|0"
  "client|SIGHUP|HUP|alone|129|0"
)
run_case() {
  local probe name signal target status grace told kind value folders=()
  IFS='|' read -r probe name signal target status grace <<<"${cases[$1]}"
  name="$probe probe, $name"
  told=$work/$probe-$signal.ready
  start_starter "${probes[$probe]}" "$told"
  if ! await_file "$told" 120; then
    fail "$name: the benchmark did not start"
    return
  fi
  local state=
  while read -r kind value; do
    case $kind in
      state) state=$value ;;
      folder) folders+=("$value") ;;
      process) noted_pids+=("$value") ;;
    esac
  done <"$told"
  local children=("${noted_pids[@]}")
  note_server "$state"
  noted_pids=("${children[@]}")  # the measuring child ends with the program
  # Killed outright, the program leaves its folders; the rest goes.
  [[ $signal == KILL ]] || server_paths+=("${folders[@]}")
  if [[ $signal == none ]]; then rm -f "$told"; else interrupt "$signal" "$target"; fi
  await_end 60 || true
  [[ $starter_status == "$status" ]] || fail "$name: the program ended with $starter_status, not $status"
  expect_no_traces "$name" "$grace"
  [[ $signal != KILL ]] || rm -rf "${folders[@]}"
}

commands=()
for index in "${!cases[@]}"; do commands+=("run_case $index"); done
side_by_side "${commands[@]}"
finish "benchmarks' starters"
