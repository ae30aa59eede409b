#!/usr/bin/env bash
# scripts/test and scripts/demo end the MariaDB server they started with
# themselves. Each runs with a stand-in for cmake (no build) and is
# interrupted at a point where its server runs: SIGINT to its process group
# (Ctrl-C), SIGTERM, and SIGKILL to the script alone. After SIGINT and
# SIGTERM nothing of the server is left once the script has ended; after
# SIGKILL, within a few seconds.
# - scripts/test runs ctest on a build folder whose only tests are a
#   server fixture and a test that uses it; SIGTERM goes to the script
#   alone, which passes it on.
# - scripts/demo runs with a stand-in seeding program that waits; SIGTERM
#   goes to its process group, as a time-out sends it (a script runs its
#   trap only once its foreground program has ended).
#   script_interrupt_test.sh test|demo SOURCE_DIR WORK_DIR
set -euo pipefail
script=$1
source_dir=$2
work=$3
fixture=$source_dir/scripts/mysql-fixture
# shellcheck source=tests/harness/interrupt_support.sh
. "$(dirname "${BASH_SOURCE[0]}")/interrupt_support.sh"

mkdir -p "$work/bin"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
chmod +x "$work/bin/cmake"
export PATH=$work/bin:$PATH ORV_JOBS=2

# Starts the script of case $1 and waits until its server runs; sets
# `state`, the server's fixture folder.
start_test() {
  local build=$work/$1/build
  write_fixture_project "$build" "$fixture"
  ORV_BUILD_DIR=$build start_starter "$source_dir/scripts/test"
  state=$build/server
  await_file "$build/running" 180
}

start_demo() {
  local build=$work/$1/build
  mkdir -p "$build/bin"
  cat >"$build/bin/lodestow_seed" <<SEED
#!/bin/sh
echo \$\$ >"$work/$1/seeding"
exec sleep 600
SEED
  chmod +x "$build/bin/lodestow_seed"
  ORV_DEMO_BUILD_DIR=$build start_starter "$source_dir/scripts/demo" "$work/$1/demo"
  state=$work/$1/demo/mysql
  await_file "$work/$1/seeding" 180
}

#   signal | whom it reaches | exit status | seconds the traces may take
case $script in
  test) cases=("INT|group|130|0" "TERM|alone|143|0" "KILL|alone|137|$WATCH_SECONDS") ;;
  demo) cases=("INT|group|130|0" "TERM|group|143|0" "KILL|alone|137|$WATCH_SECONDS") ;;
  *) echo "usage: $0 test|demo SOURCE_DIR WORK_DIR" >&2; exit 2 ;;
esac
run_case() {
  local signal target status grace name
  IFS='|' read -r signal target status grace <<<"${cases[$1]}"
  name="scripts/$script, SIG$signal ($target)"
  if ! "start_$script" "$signal"; then
    fail "$name: the server was not started"
    return
  fi
  note_server "$state"
  interrupt "$signal" "$target"
  await_end 90 || true
  [[ $starter_status == "$status" ]] || fail "$name: ended with $starter_status, not $status"
  expect_no_traces "$name" "$grace"
}

commands=()
for index in "${!cases[@]}"; do commands+=("run_case $index"); done
side_by_side "${commands[@]}"

finish "scripts/$script interrupted"
