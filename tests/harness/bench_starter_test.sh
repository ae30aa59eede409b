#!/usr/bin/env bash
# The benchmarks' starter (orvbench::RunPrivately, through
# bench_starter_probe) ends its MariaDB server with the program: at its
# normal end and on SIGINT (Ctrl-C, to its process group) or SIGTERM (to
# the starter alone) the server is stopped and its data and the program's
# temporary folder removed by the time the program has ended, and the
# measuring child ends with it; killed outright (SIGKILL), the server and
# its data are gone within a few seconds.
#   bench_starter_test.sh FIXTURE_SCRIPT BENCH_STARTER_PROBE WORK_DIR
set -euo pipefail
fixture=$1
probe=$2
work=$3
# shellcheck source=tests/harness/interrupt_support.sh
. "$(dirname "${BASH_SOURCE[0]}")/interrupt_support.sh"

#   case | signal (none: the normal end) | whom it reaches | exit status | seconds the traces may take
cases=(
  "end|none|-|0|0"
  "SIGINT|INT|group|130|0"
  "SIGTERM|TERM|alone|143|0"
  "SIGKILL|KILL|alone|137|$WATCH_SECONDS"
)
run_case() {
  local name signal target status grace told state base child
  IFS='|' read -r name signal target status grace <<<"${cases[$1]}"
  told=$work/$name.ready
  start_starter "$probe" "$told"
  if ! await_file "$told" 120; then
    fail "$name: the benchmark did not start"
    return
  fi
  { read -r state; read -r base; read -r child; } <"$told"
  note_server "$state"
  noted_pids=("$child")  # the measuring child ends with the program
  # Killed outright, the program leaves its temporary folder; the rest goes.
  [[ $signal == KILL ]] || server_paths+=("$base")
  if [[ $signal == none ]]; then rm -f "$told"; else interrupt "$signal" "$target"; fi
  await_end 60 || true
  [[ $starter_status == "$status" ]] || fail "$name: the program ended with $starter_status, not $status"
  expect_no_traces "$name" "$grace"
  [[ $signal != KILL ]] || rm -rf "$base"
}

commands=()
for index in "${!cases[@]}"; do commands+=("run_case $index"); done
side_by_side "${commands[@]}"

finish "benchmarks' starter"
