#!/usr/bin/env bash
# A start of scripts/mysql-fixture interrupted at any moment leaves nothing
# outside its folder that nothing removes: signalled right after it has
# made a folder elsewhere (the data's on the memory file system, the
# socket's under TMPDIR for a deep folder), it leaves that folder to the
# owner's stop or to the watch of the owner, and either removes it.
#   fixture_start_test.sh FIXTURE_SCRIPT WORK_DIR
set -euo pipefail
fixture=$1
work=$2
# shellcheck source=tests/harness/interrupt_support.sh
. "$(dirname "${BASH_SOURCE[0]}")/interrupt_support.sh"

# mkdir and mktemp for the start: the real program, then, the first time
# anything is in the case's memory file system or TMPDIR (folders of the
# case's own, so that whatever is made there is seen, whatever its name),
# HOOK_SIGNAL to the start's process group or to the start alone (its
# leader).
hooks=$work/hooks
mkdir -p "$hooks"
for program in mkdir mktemp; do
  cat >"$hooks/$program" <<EOF
#!$BASH
$(type -P "$program") "\$@" || exit
shopt -s nullglob dotglob
made=("\$ORV_MYSQL_TMPFS"/* "\$TMPDIR"/*)
if (( \${#made[@]} > 0 )) && [[ ! -e \$HOOK_FIRED ]]; then
  : >"\$HOOK_FIRED"
  read -r _ _ _ _ group _ </proc/\$\$/stat
  case \$HOOK_TARGET in
    group) kill -s "\$HOOK_SIGNAL" -- "-\$group" ;;
    alone) kill -s "\$HOOK_SIGNAL" "\$group" ;;
  esac
fi
EOF
  chmod +x "$hooks/$program"
done

# The folders the starts are given: a short one (its socket stays in it,
# so the data's folder is the first made outside) is not under $work,
# whose path may be long; a deep one's socket is too long a path for it.
short_root=$(mktemp -d /tmp/orv-start.XXXXXX)
trap 'cleanup_starters; rm -rf "$short_root"' EXIT
deep=$work/$(printf 'd%.0s' {1..100})

#   case | folder | signal | whom it reaches | what removes the folder made
cases=(
  "data folder, SIGTERM|short|TERM|alone|stop"
  "data folder, SIGINT|short|INT|group|owner gone"
  "data folder, SIGKILL|short|KILL|alone|owner gone"
  "socket folder, SIGTERM|deep|TERM|alone|owner gone"
  "socket folder, SIGKILL|deep|KILL|alone|stop"
)
run_case() {
  local name folder signal target ending case_dir=$work/$1 state owner new_env path grace
  IFS='|' read -r name folder signal target ending <<<"${cases[$1]}"
  local outside=("$case_dir/shm" "$case_dir/tmp")
  mkdir -p "${outside[@]}"
  case $folder in
    short) state=$short_root/$1 ;;
    deep) state=$deep/$1 ;;
  esac
  new_env=(ORV_MYSQL_TMPFS="${outside[0]}" TMPDIR="${outside[1]}")
  start_starter sleep 600
  owner=$starter_pid
  start_starter env PATH="$hooks:$PATH" ORV_MYSQL_OWNER="$owner" "${new_env[@]}" \
    HOOK_FIRED="$case_dir/fired" HOOK_SIGNAL="$signal" HOOK_TARGET="$target" \
    "$fixture" start "$state"
  await_end 120 || true
  if [[ ! -e $case_dir/fired ]]; then
    # The memory file system lacked room: the data stayed in the folder.
    echo "$name: skipped, the start made no folder outside its own (status $starter_status)"
    "$fixture" stop "$state" || true
    return
  fi
  [[ $starter_status != 0 ]] || fail "$name: the interrupted start succeeded"
  # What the start left outside its folder.
  server_pid=
  server_paths=()
  for path in "${outside[0]}"/* "${outside[1]}"/*; do
    if [[ -e $path ]]; then server_paths+=("$path"); fi
  done
  case $ending in
    stop)
      env "${new_env[@]}" "$fixture" stop "$state" || fail "$name: the stop failed"
      grace=0 ;;
    "owner gone")
      kill -KILL "$owner"
      grace=$WATCH_SECONDS ;;
  esac
  expect_no_traces "$name, then $ending" "$grace"
}

commands=()
for index in "${!cases[@]}"; do commands+=("run_case $index"); done
side_by_side "${commands[@]}"
finish "fixture start interrupted"
