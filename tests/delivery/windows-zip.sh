#!/usr/bin/env bash
# Makes the Windows ZIP with cpack and checks it: its contents (and no
# stand-in), all in one folder named with the version, with the licence; the
# ZIP of the debug information unpacking into that same folder; the DLL
# stripped with a debuglink and, like halvekmon.exe, carrying its version
# resource; the MSVC import library with exactly the fifteen exports of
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
top=qxhalvek-$version-win64
zip=$work/$top.zip
debug_zip=$work/$top-debug.zip
[ -f "$zip" ] && [ -f "$debug_zip" ] || { ls "$work"; fail "cpack made no $top.zip and $top-debug.zip"; }
for archive in "$zip" "$debug_zip"; do
  if cmake -E tar tf "$archive" | grep -v "^$top/"; then fail "$(basename "$archive") holds more than the folder $top/"; fi
done
cmake -E tar tf "$zip" | grep -v '/$' | sed "s|^$top/||" | sort >"$work/contents"
expect_files "the ZIP" "$work/contents" LICENSE.txt bin/qxhalvek.dll bin/halvekmon.exe include/qxhalvek.h \
  lib/libqxhalvek.dll.a lib/qxhalvek.lib share/doc/qxhalvek/README.md share/doc/qxhalvek/examples/halvek-alerts.yml \
  share/doc/qxhalvek/examples/halvek-alerts.test.yml
cmake -E tar tf "$debug_zip" | grep -v '/$' | sed "s|^$top/||" | sort >"$work/debug-contents"
expect_files "the debug ZIP" "$work/debug-contents" bin/.debug/qxhalvek.dll.debug bin/.debug/halvekmon.exe.debug
if grep -F halvekmon.service "$work/contents"; then fail "the ZIP holds the systemd unit"; fi
expect_no_standin "the ZIP" "$work/contents" "$sim"
if grep '\.debug$' "$work/contents"; then fail "the ZIP holds debug information"; fi
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
unpacked=$work/unpacked/$top
cmp "$unpacked/LICENSE.txt" "$source/packaging/LICENSE.txt" || fail "the ZIP's LICENSE.txt is not the licence"
dll=$unpacked/bin/qxhalvek.dll

expect_debug_apart "$dll" "$objdump"
expect_debug_apart "$unpacked/bin/halvekmon.exe" "$objdump"
# The version resources: 3.2.1.0 in their numbers and texts, and the product
# name.
resource_text() { strings -el "$1" | grep -A1 -xF "$2" | sed -n 2p; }
for binary in "$dll" "$unpacked/bin/halvekmon.exe"; do
  name=$(basename "$binary")
  "$readobj" --coff-resources "$binary" | grep -q "Type: VERSIONINFO" || fail "$name has no version resource"
  for field in FileVersion ProductVersion; do
    [ "$(resource_text "$binary" $field)" = "$version.0" ] ||
      fail "$name's $field is '$(resource_text "$binary" $field)'"
  done
  [ "$(resource_text "$binary" ProductName)" = "qxhalvek" ] ||
    fail "$name's ProductName is '$(resource_text "$binary" ProductName)'"
  [ "$(resource_text "$binary" OriginalFilename)" = "$name" ] ||
    fail "$name's OriginalFilename is '$(resource_text "$binary" OriginalFilename)'"
done

# The MSVC import library: short import entries for exactly the .def's names.
awk '$1 ~ /^QxHalvek_/ {print $1}' "$source/source/qxhalvek.def" | sort >"$work/exports.def"
"$readobj" "$unpacked/lib/qxhalvek.lib" | awk '/^Symbol: QxHalvek_/ {print $2}' | sort >"$work/exports.lib"
[ "$(wc -l <"$work/exports.def")" -eq 15 ] || fail "source/qxhalvek.def does not list 15 exports"
diff "$work/exports.def" "$work/exports.lib" || fail "the MSVC import library's exports differ from source/qxhalvek.def"
[ "$("$readobj" "$unpacked/lib/qxhalvek.lib" | grep -c '^Format: COFF-import-file')" -eq 15 ] ||
  fail "the MSVC import library does not hold 15 import entries"

# Consumers, each in a folder of its own beside the ZIP's DLL, with the
# simulator's folder on the Windows PATH.
export WINEPATH="Z:$sim"
export QXSIM_SYSTEM="$source/tests/fixtures/halvekmon/steady-system.json"
reading="rail 0 12.05 V"
for import in libqxhalvek.dll.a qxhalvek.lib; do
  folder=$work/consumer-$import
  mkdir "$folder"
  "$cc" "$here/consumer/consumer.c" -I"$unpacked/include" "$unpacked/lib/$import" -o "$folder/consumer.exe"
  cp "$dll" "$folder/"
  (cd "$folder" && expect_consumer "$import" "$version" "$reading" "$@" "$folder/consumer.exe")
done
# A CMake project with find_package from the unpacked ZIP, cross-built.
cmake -S "$here/consumer" -B "$work/package" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchain-mingw-w64.cmake" \
  -DCMAKE_PREFIX_PATH="$unpacked" -DQXHALVEK_TAKEN_AS=package >"$work/package.log" &&
  cmake --build "$work/package" >>"$work/package.log" || { cat "$work/package.log"; fail "find_package consumer of the ZIP"; }
cp "$dll" "$work/package/"
(cd "$work/package" && expect_consumer "find_package" "$version" "$reading" "$@" "$work/package/consumer.exe")
echo "Windows ZIP as expected"
