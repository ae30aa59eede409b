#!/usr/bin/env bash
# The test fixtures' servers end with the ctest run that started them: a run
# interrupted by SIGINT (Ctrl-C, to its process group), SIGTERM or SIGKILL
# (to ctest alone) while a test uses the fixture's server leaves, within a
# few seconds, no server and none of its data. ctest runs no fixture
# cleanup when it is interrupted; the watch of the server's owner stops it.
# And a test program killed by its ctest time-out leaves nothing of its
# installation on the memory file system.
#   ctest_interrupt_test.sh FIXTURE_SCRIPT INSTALLATION_PROBE WORK_DIR
set -euo pipefail
fixture=$1
probe=$2
work=$3
# shellcheck source=tests/harness/interrupt_support.sh
. "$(dirname "${BASH_SOURCE[0]}")/interrupt_support.sh"

#   signal | whom it reaches
cases=("INT|group" "TERM|alone" "KILL|alone")
for entry in "${cases[@]}"; do
  IFS='|' read -r signal target <<<"$entry"
  build=$work/$signal
  write_fixture_project "$build" "$fixture"
  start_starter ctest --test-dir "$build"
  if ! await_file "$build/running" 120; then
    fail "$signal: the test that uses the server did not start"
    continue
  fi
  note_server "$build/server"
  interrupt "$signal" "$target"
  await_end 30 || fail "$signal: ctest still runs"
  expect_no_traces "SIG$signal to ctest ($target)" "$WATCH_SECONDS"
done

# A program killed by its time-out: its installation, and the folder of its
# own that holds it, go once it has gone.
build=$work/timeout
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
  if [[ $own_folder == /dev/shm/orv-test-* ]]; then
    server_pid=
    server_paths=("$installation" "$own_folder")
    expect_no_traces "time-out" "$WATCH_SECONDS"
  else
    echo "time-out: skipped, the installation is not on the memory file system ($installation)"
  fi
fi

finish "ctest interrupted"
