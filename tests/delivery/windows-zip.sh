#!/usr/bin/env bash
# Makes the Windows ZIP with cpack and checks it: its contents (and no
# stand-in), the DLL stripped with a debuglink and carrying its version
# resource, the MSVC import library with exactly the fifteen exports of
# source/qxhalvek.def, and C consumers linked with the MinGW and with the MSVC
# import library, and a CMake consumer through the ZIP's CMake package, that
# run under Wine against the simulator.
# Usage: windows-zip.sh <build> <source> <version> <simulator folder> <C compiler> <objdump> <llvm-readobj>
#                       <emulator>...
set -euo pipefail
build=$1 source=$2 version=$3 sim=$4 cc=$5 objdump=$6 readobj=$7
shift 7
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/delivery/delivery-checks.sh
. "$here/delivery-checks.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/qxhalvek-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" || { cat "$work/cpack.log"; fail "cpack"; }
zip=$work/qxhalvek-$version-win64.zip
[ -f "$zip" ] && [ -f "$work/qxhalvek-$version-win64-debug.zip" ] || { ls "$work"; fail "cpack made no qxhalvek-$version-win64.zip and -debug.zip"; }
cmake -E tar tf "$zip" | grep -v '/$' | sort >"$work/contents"
expect_files "the ZIP" "$work/contents" bin/qxhalvek.dll bin/halvekmon.exe include/qxhalvek.h lib/libqxhalvek.dll.a \
  lib/qxhalvek.lib share/doc/qxhalvek/README.md share/doc/qxhalvek/examples/halvek-alerts.yml \
  share/doc/qxhalvek/examples/halvek-alerts.test.yml
if grep -F halvekmon.service "$work/contents"; then fail "the ZIP holds the systemd unit"; fi
expect_no_standin "the ZIP" "$work/contents" "$sim"
if grep '\.debug$' "$work/contents"; then fail "the ZIP holds debug information"; fi
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip")
dll=$work/zip/bin/qxhalvek.dll

expect_debug_apart "$dll" "$objdump"
expect_debug_apart "$work/zip/bin/halvekmon.exe" "$objdump"
# The version resource: 3.2.1.0 in its numbers and texts, and the product name.
"$readobj" --coff-resources "$dll" | grep -q "Type: VERSIONINFO" || fail "the DLL has no version resource"
resource_text() { strings -el "$dll" | grep -A1 -xF "$1" | sed -n 2p; }
[ "$(resource_text FileVersion)" = "$version.0" ] || fail "the DLL's FileVersion is '$(resource_text FileVersion)'"
[ "$(resource_text ProductVersion)" = "$version.0" ] || fail "the DLL's ProductVersion"
[ "$(resource_text ProductName)" = "qxhalvek" ] || fail "the DLL's ProductName is '$(resource_text ProductName)'"

# The MSVC import library: short import entries for exactly the .def's names.
awk '$1 ~ /^QxHalvek_/ {print $1}' "$source/source/qxhalvek.def" | sort >"$work/exports.def"
"$readobj" "$work/zip/lib/qxhalvek.lib" | awk '/^Symbol: QxHalvek_/ {print $2}' | sort >"$work/exports.lib"
[ "$(wc -l <"$work/exports.def")" -eq 15 ] || fail "source/qxhalvek.def does not list 15 exports"
diff "$work/exports.def" "$work/exports.lib" || fail "the MSVC import library's exports differ from source/qxhalvek.def"
[ "$("$readobj" "$work/zip/lib/qxhalvek.lib" | grep -c '^Format: COFF-import-file')" -eq 15 ] ||
  fail "the MSVC import library does not hold 15 import entries"

# Consumers, each in a folder of its own beside the ZIP's DLL, with the
# simulator's folder on the Windows PATH.
export WINEPATH="Z:$sim"
export QXSIM_SYSTEM="$source/tests/fixtures/halvekmon/steady-system.json"
reading="rail 0 12.05 V"
for import in libqxhalvek.dll.a qxhalvek.lib; do
  folder=$work/consumer-$import
  mkdir "$folder"
  "$cc" "$here/consumer/consumer.c" -I"$work/zip/include" "$work/zip/lib/$import" -o "$folder/consumer.exe"
  cp "$dll" "$folder/"
  (cd "$folder" && expect_consumer "$import" "$version" "$reading" "$@" "$folder/consumer.exe")
done
# A CMake project with find_package from the unpacked ZIP, cross-built.
cmake -S "$here/consumer" -B "$work/package" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchain-mingw-w64.cmake" \
  -DCMAKE_PREFIX_PATH="$work/zip" -DQXHALVEK_TAKEN_AS=package >"$work/package.log" &&
  cmake --build "$work/package" >>"$work/package.log" || { cat "$work/package.log"; fail "find_package consumer of the ZIP"; }
cp "$dll" "$work/package/"
(cd "$work/package" && expect_consumer "find_package" "$version" "$reading" "$@" "$work/package/consumer.exe")
echo "Windows ZIP as expected"
