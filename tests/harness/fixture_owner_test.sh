#!/usr/bin/env bash
# The owner of a scripts/mysql-fixture server: the watcher of a server ends
# it once its owner has gone, also when it is held (SIGSTOP), looking at no
# other server of the machine, and ends nothing else: not a later server of
# the same folder, nor, through stop-owned, the servers of another owner.
# stop-owned ends the watchers of the servers it stops with them.
#   fixture_owner_test.sh FIXTURE_SCRIPT WORK_DIR
set -euo pipefail
fixture=$1
work=$2
# shellcheck source=tests/harness/interrupt_support.sh
. "$(dirname "${BASH_SOURCE[0]}")/interrupt_support.sh"

# An owner: a process of its own that waits; its pid in starter_pid.
new_owner() { start_starter sleep 600; }

# Starts a server in DIR for the owner OWNER.
start_server() { ORV_MYSQL_OWNER=$2 "$fixture" start "$1" >/dev/null; }

# Fails unless the server of DIR still runs.
expect_running() {
  local pid
  pid=$(tr -dc '0-9' <"$1/mariadbd.pid" 2>/dev/null) || true
  [[ -n $pid ]] && process_running "$pid" || fail "$2: the server of $1 was ended"
}

# Other servers of the machine, which the watcher's stop may not look at.
start_other_servers 3

# The watcher of a held server whose owner has gone resumes and ends it.
# Its stop is traced (bash takes SHELLOPTS from the environment, and the
# watcher's stop writes what it prints to reap.log).
held_case() {
  new_owner
  ORV_MYSQL_OWNER=$starter_pid env SHELLOPTS=xtrace "$fixture" start "$work/held" \
    >/dev/null 2>"$work/held.trace"
  note_server "$work/held"
  kill -STOP "$server_pid"
  kill -KILL "$starter_pid"
  expect_no_traces "held, owner killed" "$WATCH_SECONDS"
  expect_unseen "held, the watcher's stop" "$work/held/reap.log"
}

# A server started anew in the same folder for another owner, which stops
# the first server itself, outlives the first owner's watcher, and goes
# with its own owner.
later_start_case() {
  local first second
  new_owner
  first=$starter_pid
  start_server "$work/again" "$first"
  new_owner
  second=$starter_pid
  start_server "$work/again" "$second"
  note_server "$work/again"
  kill -KILL "$first"
  # Checked once the first owner's watcher has gone, whatever ended it.
  await_no_watcher "$first" "$WATCH_SECONDS" ||
    fail "a later start, the first owner killed: its watcher still runs"
  expect_running "$work/again" "a later start, the first owner killed"
  kill -KILL "$second"
  expect_no_traces "a later start, its own owner killed" "$WATCH_SECONDS"
}

# stop-owned ends the servers of one owner and their watchers, the others
# run on.
stop_owned_case() {
  local mine theirs
  new_owner
  mine=$starter_pid
  new_owner
  theirs=$starter_pid
  start_server "$work/theirs" "$theirs" &
  start_server "$work/mine" "$mine"
  wait "$!" || fail "stop-owned: another owner's server did not start"
  note_server "$work/mine"
  "$fixture" stop-owned "$mine"
  expect_no_traces "stop-owned" 0
  await_no_watcher "$mine" "$WATCH_SECONDS" || fail "stop-owned: the watcher outlived its server"
  expect_running "$work/theirs" "stop-owned, another owner's server"
  [[ -n $(watchers_of "$theirs") ]] || fail "stop-owned: another owner's watcher ended"
}

side_by_side held_case later_start_case stop_owned_case
finish "fixture owner"
