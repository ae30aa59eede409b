# Sourced by the tests that interrupt a starter of a private MariaDB server
# (the benchmarks' starters, scripts/test, scripts/demo, ctest's fixtures,
# the fixture's own start) or stop its server, and look for what is left
# of it:
#
#   start_starter COMMAND...     runs it in a process group of its own
#                                (starter_pid), SIGINT not ignored
#   await_file FILE SECONDS      waits for FILE to be there
#   await_line FILE TEXT SECONDS waits for a line of FILE holding TEXT
#   note_server STATE_DIR        the server of the fixture's folder: its
#                                process and where its data and socket are
#   interrupt SIGNAL group|alone the starter's whole group, as Ctrl-C or a
#                                time-out's SIGTERM reach it, or it alone
#   await_end SECONDS            waits for the starter; its status in
#                                starter_status
#   expect_no_traces LABEL SECONDS
#                                fails unless within SECONDS nothing of the
#                                noted server is left, nor any process the
#                                case put in `noted_pids` after note_server
#   write_fixture_project DIR FIXTURE_SCRIPT
#                                a ctest project in DIR as the build's: a
#                                fixture that starts a server in DIR/server
#                                and a test that uses it, which writes
#                                DIR/running and then waits
#   side_by_side COMMAND...      runs each command (a case function and
#                                its arguments, split at spaces) in a
#                                process of its own, all at once (their
#                                servers start side by side), and counts a
#                                case that failed as one failure
#   watchers_of OWNER            the pids of the watchers (scripts/when-gone)
#                                of the owner OWNER that run, one a line
#   await_no_watcher OWNER SECONDS
#                                waits until no watcher of OWNER runs
#   start_other_servers N        N processes named mariadbd, as other
#                                servers of the machine (other_servers)
#   expect_unseen LABEL FILE     fails unless the trace FILE (bash -x) holds
#                                trace lines and none of them looked into
#                                /proc at one of the other servers
#   finish NAME                  the summary line and the exit status
#
# The caller sets `work` (its folder, made anew here) and `fixture`
# (scripts/mysql-fixture) before sourcing; whatever a case leaves running
# is ended at the exit, a held server resumed first.
# The servers start without the schema: these tests look at nothing but the
# server and its files, and an empty one starts sooner.
#
# A starter that sees its end stops its server before it ends; one killed
# outright, and ctest, which stops no server when it is interrupted, leave
# that to the watch of the server's owner, which takes a second or two on
# a quiet machine: the tests give it WATCH_SECONDS, for a loaded one.
readonly WATCH_SECONDS=30

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd -P)

failures=0
starter_pid=
starter_status=
# The starters of every case, those of side_by_side's processes too.
starters_file=$work/.starters
: >"$starters_file"
other_servers=()
states=()
server_pid=
server_paths=()
noted_pids=()

# shellcheck source=scripts/process-state
. "$(dirname "$fixture")/process-state"

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cleanup_starters() {
  local pid state
  while read -r pid; do
    kill -KILL -- "-$pid" 2>/dev/null || true
  done 2>/dev/null <"$starters_file"
  # A case that failed before it noted its server leaves it running too; its
  # owner's watch finds it only through the folder removed below.
  while IFS= read -r state; do
    states+=("$state")
  done < <(find "$work" -name mariadbd.pid -printf '%h\n' 2>/dev/null)
  for state in "${states[@]}"; do
    pid=$(tr -dc '0-9' <"$state/mariadbd.pid" 2>/dev/null) || true
    [[ -z $pid ]] || kill -CONT "$pid" 2>/dev/null || true
    "$fixture" stop "$state" >/dev/null 2>&1 || true
  done
  rm -rf "$work"
}
trap cleanup_starters EXIT
export ORV_MYSQL_SCHEMA_DIR=$work/no-schema
mkdir -p "$ORV_MYSQL_SCHEMA_DIR"

# A job started in the background by a script ignores SIGINT, and would
# ignore a Ctrl-C: env gives the starter SIGINT's default back.
start_starter() {
  setsid env --default-signal=INT "$@" </dev/null &
  starter_pid=$!
  echo "$starter_pid" >>"$starters_file"
}

await_file() {
  local deadline=$((SECONDS + $2))
  until [[ -s $1 ]]; do
    (( SECONDS < deadline )) || return 1
    kill -0 "$starter_pid" 2>/dev/null || [[ -s $1 ]] || return 1
    sleep 0.1
  done
}

await_line() {
  local deadline=$((SECONDS + $3))
  until grep -qsF -- "$2" "$1"; do
    (( SECONDS < deadline )) || return 1
    sleep 0.1
  done
}

note_server() {
  local state=$1 socket_path
  states+=("$state")
  noted_pids=()
  server_pid=$(tr -dc '0-9' <"$state/mariadbd.pid")
  # The data folder, and its memory folder when it lives on one.
  server_paths=("$(readlink -f "$state/data")")
  [[ $(basename "$(dirname "${server_paths[0]}")") == orv-mysql-data.* ]] &&
    server_paths+=("$(dirname "${server_paths[0]}")")
  socket_path=$(<"$state/socket.path")
  [[ $socket_path == "$state/"* ]] || server_paths+=("$(dirname "$socket_path")")
  server_paths+=("$state/connection.cnf")
}

interrupt() {
  case $2 in
    group) kill -"$1" -- "-$starter_pid" ;;
    alone) kill -"$1" "$starter_pid" ;;
  esac
}

await_end() {
  local deadline=$((SECONDS + $1))
  while kill -0 "$starter_pid" 2>/dev/null; do
    if (( SECONDS >= deadline )); then
      starter_status=timeout
      return 1
    fi
    sleep 0.1
  done
  starter_status=0
  wait "$starter_pid" || starter_status=$?
}

# What is left of the noted server, one line each.
traces() {
  local path pid
  if [[ -n $server_pid ]] && process_running "$server_pid"; then
    echo "server $server_pid still runs"
  fi
  for pid in "${noted_pids[@]}"; do
    if process_running "$pid"; then echo "process $pid still runs"; fi
  done
  for path in "${server_paths[@]}"; do
    if [[ -e $path ]]; then echo "$path is left"; fi
  done
}

expect_no_traces() {
  local label=$1 deadline=$((SECONDS + $2)) left
  left=$(traces)
  while [[ -n $left ]] && (( SECONDS < deadline )); do
    sleep 0.1
    left=$(traces)
  done
  [[ -z $left ]] || fail "$label: $left"
}

write_fixture_project() {
  local dir=$1 script=$2
  mkdir -p "$dir"
  cat >"$dir/CTestTestfile.cmake" <<EOF
add_test(server_setup bash "$script" start "$dir/server")
set_tests_properties(server_setup PROPERTIES FIXTURES_SETUP server
  ENVIRONMENT "ORV_MYSQL_SCHEMA_DIR=${ORV_MYSQL_SCHEMA_DIR:-}")
add_test(server_cleanup bash "$script" stop "$dir/server")
set_tests_properties(server_cleanup PROPERTIES FIXTURES_CLEANUP server)
add_test(uses_server bash -c "echo \\\$\\\$ >'$dir/running.tmp' && mv '$dir/running.tmp' '$dir/running' && exec sleep 600")
set_tests_properties(uses_server PROPERTIES FIXTURES_REQUIRED server)
EOF
}

side_by_side() {
  local command words pids=() index
  for command in "$@"; do
    read -ra words <<<"$command"
    (
      # shellcheck disable=SC2030  # each case counts its own
      failures=0
      "${words[@]}"
      (( failures == 0 ))
    ) &
    pids+=("$!")
  done
  for index in "${!pids[@]}"; do
    wait "${pids[$index]}" || fail "${*:index + 1:1}: the case failed"
  done
}

watchers_of() {
  local file args pid
  for file in /proc/[0-9]*/cmdline; do
    mapfile -d '' -t args 2>/dev/null <"$file" || continue
    if [[ ${args[1]:-} == */when-gone && ${args[2]:-} == --watch && ${args[3]:-} == "$1" ]]; then
      pid=${file#/proc/}
      echo "${pid%/cmdline}"
    fi
  done
}

await_no_watcher() {
  local deadline=$((SECONDS + $2))
  while [[ -n $(watchers_of "$1") ]]; do
    (( SECONDS < deadline )) || return 1
    sleep 0.1
  done
}

# A copy of sleep named mariadbd: the kernel names a process after its
# program, and the fixture's stop might take it for a server.
start_other_servers() {
  local i
  mkdir -p "$work/other"
  cp "$(type -P sleep)" "$work/other/mariadbd"
  for ((i = 0; i < $1; i++)); do
    start_starter "$work/other/mariadbd" 600
    other_servers+=("$starter_pid")
  done
}

expect_unseen() {
  local pid
  grep -q '^+' "$2" 2>/dev/null || fail "$1: no trace in $2"
  for pid in "${other_servers[@]}"; do
    if grep -qF "/proc/$pid/" "$2"; then fail "$1: looked at the other server $pid"; fi
  done
}

# shellcheck disable=SC2031  # a case of side_by_side reports by its status
finish() {
  if (( failures > 0 )); then
    echo "$failures failure(s)" >&2
    exit 1
  fi
  echo "$1: all cases passed"
}
