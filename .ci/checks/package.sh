#!/usr/bin/env bash
# Install the runtime into a temporary prefix, then build the example module (CMake and pkg-config), the plugin example and the gdb printers' test program against it and check their output.
set -euo pipefail
cd "$(dirname "$0")/../.."

source .ci/install-runtime.sh

for f in include/kvt/core/KVT_typs.h include/kvt/core/KVT_typs.cc include/kvt/core/core_list.cc \
         include/kvt/core/KVT_gdb.cc include/kvt/core/KVT_std_hash.h \
         lib/libkvt_runtime.a lib/libkvt_runtime.so.1 lib/libkvt_runtime.so \
         lib/cmake/kvt_runtime/kvt_runtimeConfig.cmake lib/cmake/kvt_runtime/kvt_runtimeConfigVersion.cmake \
         lib/pkgconfig/kvt_runtime.pc share/kvt/gdb/kvt_printers.py; do
  if [ ! -f "$prefix/$f" ]; then
    echo "not installed: $f" >&2
    exit 1
  fi
done

if ! readelf -d "$prefix/lib/libkvt_runtime.so" | grep 'SONAME.*\[libkvt_runtime\.so\.1\]' >/dev/null; then
  echo "the shared runtime has no soname libkvt_runtime.so.1" >&2
  exit 1
fi
cmp gdb/kvt_printers.py "$prefix/share/kvt/gdb/kvt_printers.py"
# Both libraries carry the gdb printers for auto-loading.
for lib in libkvt_runtime.a libkvt_runtime.so.1; do
  if ! readelf -W -S "$prefix/lib/$lib" | grep '\.debug_gdb_scripts' >/dev/null; then
    echo "$lib has no .debug_gdb_scripts section" >&2
    exit 1
  fi
done

status=0
# check NAME EXPECTED COMMAND...: the command's standard output must equal the file.
check() {
  local name=$1 expected=$2
  shift 2
  if "$@" | diff -u "$expected" -; then
    echo "$name: output as expected"
  else
    echo "$name: output differs from $expected" >&2
    status=1
  fi
}

cmake -S examples/records -B "$work/records" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$work/records"
for program in records records_one_unit; do
  check "$program" examples/records/expected_output.txt "$work/records/$program"
done

# Without CMake: the flags from kvt_runtime.pc, linked against the shared
# library, and as one unit with the include directory alone.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
read -r -a cflags <<<"$(pkg-config --cflags kvt_runtime)"
read -r -a libs <<<"$(pkg-config --libs kvt_runtime)"
c++ -std=c++17 -Wall -Wextra -Werror examples/records/records.cc "${cflags[@]}" "${libs[@]}" \
  -Wl,-rpath,"$prefix/lib" -o "$work/records_pkg_config"
if ! readelf -d "$work/records_pkg_config" | grep 'NEEDED.*libkvt_runtime\.so\.1' >/dev/null; then
  echo "records_pkg_config does not use the shared runtime" >&2
  status=1
fi
check records_pkg_config examples/records/expected_output.txt "$work/records_pkg_config"
c++ -std=c++17 -Wall -Wextra -Werror -DRECORDS_ONE_UNIT examples/records/records.cc "${cflags[@]}" \
  -o "$work/records_pkg_config_one_unit"
check records_pkg_config_one_unit examples/records/expected_output.txt "$work/records_pkg_config_one_unit"

# Plugins: shared modules, one linking the shared runtime and one the static
# (position-independent) runtime, loaded by a host with dlopen.
cmake -S examples/plugin -B "$work/plugin" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$work/plugin"
for plugin in plugin_shared plugin_static; do
  check "host $plugin.so" examples/plugin/expected_output.txt "$work/plugin/host" "$work/plugin/$plugin.so"
done
# The gdb printers in a program built with -g that links the installed
# libraries, which carry no debug information: static and shared.
if command -v gdb >/dev/null; then
  c++ -std=c++17 -g -O0 -I"$prefix/include/kvt" gdb/test/values.cc gdb/test/second_unit.cc \
    "$prefix/lib/libkvt_runtime.a" -o "$work/gdb_static"
  c++ -std=c++17 -g -O0 -I"$prefix/include/kvt" gdb/test/values.cc -L"$prefix/lib" -lkvt_runtime \
    -Wl,-rpath,"$prefix/lib" -o "$work/gdb_shared"
  if bash gdb/test/check_printers.sh "$PWD" "$work/gdb" static "$work/gdb_static" "$work/gdb_static" \
    shared "$work/gdb_shared" "$prefix/lib/libkvt_runtime.so.1"; then
    echo "gdb printers: every value printed with the installed runtime"
  else
    echo "gdb printers: output differs with the installed runtime" >&2
    status=1
  fi
else
  echo "gdb printers: gdb not found" >&2
  status=1
fi
exit "$status"
