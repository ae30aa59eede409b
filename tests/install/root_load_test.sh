#!/usr/bin/env bash
# A server's root folder as the seeding program lays it down (and the README
# by hand): each of its libraries loads in a fresh process without
# LD_LIBRARY_PATH, through the dynamic loader alone and through
# LoadLibraryExW, and GetModuleFileNameW names the library's own file in the
# library folder, where its settings files live, for it and for each library
# it brought in.
#
#   root_load_test.sh BINDIR LIBDIR [LOADLIBRARY_PROGRAM]
# BINDIR holds lodestow_seed, orv_root_dlopen and (the default program)
# orv_root_loadlibrary; LIBDIR is the folder the root links: the build's bin
# folder or an installation's lib folder.
set -euo pipefail
bin=$1 lib=$2 loadlibrary=${3:-$1/orv_root_loadlibrary}

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d "${TMPDIR:-/tmp}/orv-root-load.XXXXXX")
trap 'rm -rf "$work"' EXIT
ORV_REGISTRY_FILE=$work/registry.ini ORV_MODULE_DIR=$work/modules ORV_RUNTIME_DIR=$work/runtime \
  "$bin/lodestow_seed" install "$work" "$lib" >"$work/seed.log" 2>&1 ||
  { cat "$work/seed.log" >&2; exit 1; }
root=$work/server

# Nothing of the test's environment: no LD_LIBRARY_PATH, no ORV_MODULE_DIR
# (which would change the names GetModuleFileNameW reports).
fresh=(env -i PATH=/usr/bin:/bin HOME="$work" ORV_RUNTIME_DIR="$work/runtime"
       ASAN_OPTIONS=detect_leaks=0)
real_lib=$(realpath "$lib")
for name in mirelund hestoril; do
  file=$root/lib$name.so
  "${fresh[@]}" "$bin/orv_root_dlopen" "$file" 2>"$work/dlopen.err" ||
    fail "dlopen of the root's lib$name.so: $(cat "$work/dlopen.err")"

  # The library, then the libraries it needs, each its own file in LIBDIR.
  modules=(mirelund pellicor sandrel tobrane orvplatform)
  expected=$(for module in "$name" "${modules[@]}"; do echo "$real_lib/lib$module.so"; done)
  if names=$("${fresh[@]}" "$loadlibrary" "$file" "${modules[@]/%/.dll}" 2>"$work/load.err"); then
    [[ $names == "$expected" ]] ||
      fail "GetModuleFileNameW after loading the root's lib$name.so:"$'\n'"$names"$'\n'"expected:"$'\n'"$expected"
  else
    fail "LoadLibraryExW of the root's lib$name.so: $(cat "$work/load.err")"
  fi
done

if (( failures > 0 )); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "root load: every library of the root folder loads"
