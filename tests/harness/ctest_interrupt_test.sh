#!/usr/bin/env bash
# The test fixtures' servers end with the ctest run that started them: a run
# interrupted by SIGINT (Ctrl-C, to its process group), SIGTERM or SIGKILL
# (to ctest alone) while a test uses the fixture's server leaves, within a
# few seconds, no server and none of its data. ctest runs no fixture
# cleanup when it is interrupted; the watch of the server's owner stops it.
# And a test program leaves nothing of its installation on the memory file
# system: killed by its ctest time-out, or signalled with its process group
# while it hands its folder there to scripts/when-gone.
#   ctest_interrupt_test.sh FIXTURE_SCRIPT INSTALLATION_PROBE WORK_DIR
set -euo pipefail
fixture=$1
probe=$2
work=$3
# shellcheck source=tests/harness/interrupt_support.sh
. "$(dirname "${BASH_SOURCE[0]}")/interrupt_support.sh"

#   signal | whom it reaches
ctest_cases=("INT|group" "TERM|alone" "KILL|alone")
ctest_case() {
  local signal target build
  IFS='|' read -r signal target <<<"${ctest_cases[$1]}"
  build=$work/$signal
  write_fixture_project "$build" "$fixture"
  start_starter ctest --test-dir "$build"
  if ! await_file "$build/running" 120; then
    fail "$signal: the test that uses the server did not start"
    return
  fi
  note_server "$build/server"
  interrupt "$signal" "$target"
  await_end 30 || fail "$signal: ctest still runs"
  expect_no_traces "SIG$signal to ctest ($target)" "$WATCH_SECONDS"
}

# True when the probe's folders are on the memory file system, where they
# are looked for; else says why the case is skipped.
in_memory() {
  [[ $1 == /dev/shm/orv-test-* ]] && return 0
  echo "$2: skipped, the installation is not on the memory file system ($1)"
  return 1
}

# A program killed by its time-out: its installation, and the folder of its
# own that holds it, go once it has gone.
timeout_case() {
  local build=$work/timeout output installation own_folder
  mkdir -p "$build"
  cat >"$build/CTestTestfile.cmake" <<EOF
add_test(hangs "$probe" "$build/installation")
set_tests_properties(hangs PROPERTIES TIMEOUT 10)
EOF
  output=$(env -u TMPDIR ctest --test-dir "$build" 2>&1 || true)
  if ! grep -q Timeout <<<"$output"; then
    fail "time-out: the probe was not ended by its time-out: $output"
  elif [[ ! -s $build/installation ]]; then
    fail "time-out: the probe named no installation: $output"
  else
    installation=$(<"$build/installation")
    own_folder=$(dirname "$installation")
    in_memory "$own_folder" "time-out" || return 0
    server_pid=
    server_paths=("$installation" "$own_folder")
    expect_no_traces "time-out" "$WATCH_SECONDS"
  fi
}

# bash for the probe: when it is to run scripts/when-gone, it notes the
# folder handed over (the last argument), and then signals the probe's
# whole process group, itself included, before or after the hand-over.
hooks=$work/hooks
mkdir -p "$hooks"
cat >"$hooks/bash" <<EOF
#!$BASH
if [[ \${1:-} == */when-gone && \${2:-} =~ ^[0-9]+\$ ]]; then
  printf '%s\\n' "\${@: -1}" >"\$HOOK_FOLDER"
  [[ \$HOOK_MOMENT == before ]] || "$BASH" "\$@" || exit
  kill -s "\$HOOK_SIGNAL" 0
  exit 1
fi
exec "$BASH" "\$@"
EOF
chmod +x "$hooks/bash"

#   signal to the probe's group | moment: before or after the hand-over
handover_cases=("INT|before" "TERM|before" "KILL|before" "TERM|after")
handover_case() {
  local signal moment told folder
  IFS='|' read -r signal moment <<<"${handover_cases[$1]}"
  told=$work/handover-$signal-$moment
  start_starter env -u TMPDIR PATH="$hooks:$PATH" HOOK_FOLDER="$told" \
    HOOK_SIGNAL="$signal" HOOK_MOMENT="$moment" "$probe" "$told.installation"
  await_end 60 || fail "SIG$signal $moment the hand-over: the probe still runs"
  if [[ ! -s $told ]]; then
    fail "SIG$signal $moment the hand-over: the probe handed no folder over"
    return
  fi
  folder=$(<"$told")
  in_memory "$folder" "SIG$signal $moment the hand-over" || return 0
  server_pid=
  server_paths=("$folder")
  expect_no_traces "SIG$signal to the probe's group $moment the hand-over" "$WATCH_SECONDS"
}
commands=(timeout_case)
for index in "${!ctest_cases[@]}"; do commands+=("ctest_case $index"); done
for index in "${!handover_cases[@]}"; do commands+=("handover_case $index"); done
side_by_side "${commands[@]}"
finish "ctest interrupted"
