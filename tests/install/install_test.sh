#!/usr/bin/env bash
# The installed tree: installs the build into a DESTDIR and with --prefix
# into folders outside the build folder, checks in each the libraries'
# SONAMEs and the $ORIGIN run-time paths and builds a small program against
# it with pkg-config; then runs the installed lodestow on a seeded
# installation whose root folder links the installed libraries (in a clean
# environment: nothing of the build folder may be loaded), builds the small
# program with find_package and loads each library of the root folder in a
# fresh process.
#
#   install_test.sh BUILD_DIR SOURCE_DIR PREFIX LIBDIR BINDIR DATADIR CXX [LINK_FLAGS]
# LIBDIR, BINDIR and DATADIR relative to PREFIX; LINK_FLAGS what a program
# linking the (sanitized) libraries needs.
set -euo pipefail
build=$1 source=$2 prefix=$3 libdir=$4 bindir=$5 datadir=$6 cxx=$7 link_flags=${8:-}

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d "${TMPDIR:-/tmp}/orv-install-test.XXXXXX")
mysql_state=$work/mysql
cleanup() {
  "$source/scripts/mysql-fixture" stop "$mysql_state" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# Two installations of the build: staged in a DESTDIR, as a package is made,
# and with --prefix into a scratch folder, as the README installs; each must
# be whole wherever it lands.
DESTDIR=$work/staged cmake --install "$build" >"$work/install.log" ||
  { cat "$work/install.log" >&2; exit 1; }
cmake --install "$build" --prefix "$work/placed" >>"$work/install.log" ||
  { cat "$work/install.log" >&2; exit 1; }

consumer_env=(env -i PATH=/usr/bin:/bin HOME="$work" ORV_RUNTIME_DIR="$work/runtime"
              ORV_REGISTRY_FILE="$work/none.ini" ASAN_OPTIONS=detect_leaks=0)
dynamic() { readelf -d "$1" 2>/dev/null; }
runpath_of() { dynamic "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p'; }

# check_tree ROOT: what a packager expects in an installed tree, and a
# program of a few lines built against it through pkg-config alone.
check_tree() {
  local root=$1 lib=$1/$libdir path name link file soname relative_lib
  for path in "$bindir/lodestow" "$datadir/orv/dorwin.dll" "$libdir/cmake/orv/orvConfig.cmake" \
              "$libdir/cmake/orv/orvConfigVersion.cmake" include/orv/platform/win32.h \
              include/orv/sandrel/sandrel.h include/orv/tobrane/tobrane.h \
              include/orv/pellicor/pellicor.h include/orv/mirelund/grppol/grppol.h; do
    [[ -e $root/$path ]] || fail "$root: $path is not installed"
  done

  # Every library: libX.so -> libX.so.MAJOR -> the file, whose SONAME is
  # libX.so.MAJOR and whose only search path is its own folder.
  for name in orvplatform sandrel tobrane pellicor mirelund hestoril; do
    link=$lib/lib$name.so
    if [[ ! -L $link ]]; then
      fail "$root: lib$name.so is not a link to the versioned library"
      continue
    fi
    file=$(readlink -f "$link")
    soname=$(dynamic "$file" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    [[ $soname =~ ^lib$name\.so\.[0-9]+$ ]] || fail "lib$name: SONAME '$soname'"
    [[ -e $lib/$soname ]] || fail "lib$name: no $soname beside it"
    [[ $(runpath_of "$file") == '$ORIGIN' ]] || fail "lib$name: RUNPATH '$(runpath_of "$file")'"
    dynamic "$file" | grep -q '(RPATH)' && fail "lib$name has an RPATH"
  done
  relative_lib=$(realpath -m --relative-to="$root/$bindir" "$lib")
  [[ $(runpath_of "$root/$bindir/lodestow") == "\$ORIGIN/$relative_lib" ]] ||
    fail "lodestow: RUNPATH '$(runpath_of "$root/$bindir/lodestow")'"
  # The text files (package and pkg-config files) name no build folder either.
  if grep -rlIF "$build" "$root" >/dev/null 2>&1; then
    fail "installed files name the build folder: $(grep -rlIF "$build" "$root" | head -3)"
  fi

  # The pkg-config files know where they are.
  local pc_prefix pc_flags
  pc_prefix=$(PKG_CONFIG_PATH=$lib/pkgconfig pkg-config --variable=prefix mirelund) ||
    fail "pkg-config does not know mirelund in $root"
  [[ $(realpath -m "$pc_prefix") == "$(realpath "$root")" ]] ||
    fail "pkg-config of the tree in $root: prefix '$pc_prefix'"
  pc_flags=$(PKG_CONFIG_PATH=$lib/pkgconfig pkg-config --cflags --libs sandrel tobrane pellicor mirelund) ||
    fail "pkg-config does not know the libraries in $root"
  # shellcheck disable=SC2086
  if "$cxx" -std=c++17 "$source/tests/install/consumer/main.cpp" -o "$work/consumer_pc" $pc_flags \
       -Wl,-rpath,"$lib" $link_flags; then
    "${consumer_env[@]}" "$work/consumer_pc" || fail "the pkg-config program of $root failed"
  else
    fail "the pkg-config program does not build against $root"
  fi
}
check_tree "$work/staged$prefix"
check_tree "$work/placed"

# The rest on the tree installed with --prefix.
root=$work/placed
lib=$root/$libdir

# A server installation whose root folder links the installed libraries,
# seeded by the build's seeding program.
"$source/scripts/mysql-fixture" start "$mysql_state" >/dev/null
inst=$work/installation
export ORV_REGISTRY_FILE=$inst/registry.ini ORV_MODULE_DIR=$inst/modules
export ORV_RUNTIME_DIR=$work/runtime ASAN_OPTIONS=detect_leaks=0
"$build/bin/lodestow_seed" install "$inst" "$lib"
"$build/bin/lodestow_seed" seed "$mysql_state/connection.cnf" 2 2 2 >/dev/null

# The installed program in a clean environment; the dynamic loader lists
# every object it loads.
status=0
printf 'n\n\n' | env -i PATH=/usr/bin:/bin HOME="$work" \
  ORV_REGISTRY_FILE="$ORV_REGISTRY_FILE" ORV_MODULE_DIR="$ORV_MODULE_DIR" \
  ORV_RUNTIME_DIR="$ORV_RUNTIME_DIR" ORV_LODESTOW_LOG_FILE="$work/lodestow.log" \
  ASAN_OPTIONS=detect_leaks=0 LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld" \
  "$root/$bindir/lodestow" >"$work/lodestow.out" 2>&1 || status=$?
[[ $status -eq 0 ]] || { fail "installed lodestow exited $status"; cat "$work/lodestow.out" >&2; }
[[ -f $inst/server/Export/Export.zip ]] || fail "no Export.zip"
# The loader names them through the RUNPATH ("bin/../lib/..."): resolved.
loaded=$(cat "$work"/ld.* 2>/dev/null | sed -n 's/.*calling init: //p' | xargs -r realpath -m | sort -u)
for name in mirelund pellicor sandrel tobrane orvplatform hestoril; do
  grep -q "^$lib/lib$name\.so" <<<"$loaded" || fail "lib$name was not loaded from $lib"
done
if grep -F "$build" <<<"$loaded"; then fail "objects of the build folder were loaded"; fi

# A program of a few lines against the package with find_package, and the
# root folder's libraries loaded by a program built against it.
if cmake -S "$source/tests/install/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$root" \
     -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_EXE_LINKER_FLAGS="$link_flags" >"$work/consumer.log" 2>&1 &&
   cmake --build "$work/consumer" >>"$work/consumer.log" 2>&1; then
  "${consumer_env[@]}" "$work/consumer/consumer" || fail "the find_package program failed"
  bash "$source/tests/install/root_load_test.sh" "$build/bin" "$lib" "$work/consumer/root_loadlibrary" ||
    fail "the root folder's libraries do not load"
else
  cat "$work/consumer.log" >&2
  fail "the find_package program does not build"
fi

if (( failures > 0 )); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "install: all checks passed"
