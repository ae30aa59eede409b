#!/usr/bin/env bash
# The stop of scripts/mysql-fixture: a stop names the server whatever form
# of its folder it is given, also when its pid files were lost, ends the
# server's watcher with the server, looks at no other server of the
# machine, and a server that does not stop keeps its data and its watcher.
#   fixture_stop_test.sh FIXTURE_SCRIPT WORK_DIR
set -euo pipefail
fixture=$1
work=$2
# shellcheck source=tests/harness/interrupt_support.sh
. "$(dirname "${BASH_SOURCE[0]}")/interrupt_support.sh"
mkdir -p "$work/elsewhere"

server_pid() { tr -dc '0-9' <"$1/mariadbd.pid"; }

# Other servers of the machine, which no stop may look at.
start_other_servers 3

# Each case is the owner of its servers (the process that runs the start),
# and its stops must leave it no watcher.
#   name | folder of the start (from $work) | folder of the stop (from $work/elsewhere)
stop_cases=(
  "relative|$work/rel|../rel"
  "through a link|$work/linked|../link"
)
ln -s "$work/linked" "$work/link"

# A running server is stopped, and its data and watcher removed, by a stop
# given its folder relative to the current folder or through a symbolic
# link; a start and stop again in the same folder do the same.
stop_case() {
  local name start_dir stop_dir cycle pid rc owner=$BASHPID
  IFS='|' read -r name start_dir stop_dir <<<"${stop_cases[$1]}"
  for cycle in 1 2; do
    "$fixture" start "$start_dir" >/dev/null
    pid=$(server_pid "$start_dir")
    rc=0
    (cd "$work/elsewhere" && bash -x "$fixture" stop "$stop_dir" 2>"$start_dir.trace") || rc=$?
    [[ $rc -eq 0 ]] || fail "$name, cycle $cycle: stop exited $rc"
    if process_running "$pid"; then
      fail "$name, cycle $cycle: server $pid still runs after stop"
    fi
    [[ ! -e $start_dir/data ]] || fail "$name, cycle $cycle: data folder left after a successful stop"
    await_no_watcher "$owner" "$WATCH_SECONDS" ||
      fail "$name, cycle $cycle: watchers $(watchers_of "$owner" | xargs) left after the stop"
    expect_unseen "$name, cycle $cycle" "$start_dir.trace"
  done
}

# A server whose pid files were lost is found through its socket.
lost_pid_files_case() {
  local dir=$work/lost pid rc=0
  "$fixture" start "$dir" >/dev/null
  pid=$(server_pid "$dir")
  rm "$dir/mariadbd.pid" "$dir/launch.pid"
  bash -x "$fixture" stop "$dir" 2>"$dir.trace" || rc=$?
  [[ $rc -eq 0 ]] || fail "pid files lost: stop exited $rc"
  if process_running "$pid"; then fail "pid files lost: server $pid still runs after stop"; fi
  [[ ! -e $dir/data ]] || fail "pid files lost: data folder left after the stop"
  expect_unseen "pid files lost" "$dir.trace"
}

# A server that does not answer SIGTERM (stopped by SIGSTOP) keeps its data
# and its watcher: the stop says why and exits non-zero.
held_case() {
  local held=$work/held pid rc message owner=$BASHPID
  "$fixture" start "$held" >/dev/null
  pid=$(server_pid "$held")
  kill -STOP "$pid"
  rc=0
  message=$( (cd "$work/elsewhere" && ORV_MYSQL_STOP_TIMEOUT=1 "$fixture" stop ../held) 2>&1) || rc=$?
  [[ $rc -ne 0 ]] || fail "held: stop of a held server exited 0"
  [[ -d $held/data/mysql ]] || fail "held: data folder removed while its server runs"
  [[ -e $held/connection.cnf ]] || fail "held: connection file removed while its server runs"
  grep -q "did not stop" <<<"$message" || fail "held: no reason given (got: $message)"
  process_running "$pid" || fail "held: the stop killed the server"
  [[ -n $(watchers_of "$owner") ]] || fail "held: the server's watcher ended while it runs"
  # Once it runs again, a stop ends it and removes the folder's data.
  kill -CONT "$pid"
  "$fixture" stop "$held" >/dev/null || fail "held: second stop failed"
  [[ ! -e $held/data ]] || fail "held: data left after the second stop"
  await_no_watcher "$owner" "$WATCH_SECONDS" || fail "held: the watcher outlived the second stop"
}

side_by_side "stop_case 0" "stop_case 1" lost_pid_files_case held_case
finish "fixture stop"
