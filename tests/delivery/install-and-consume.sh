#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there; then
# builds three small consumers from it: a C program through pkg-config, a
# CMake project with find_package, and a CMake project that takes the sources
# with add_subdirectory. Each runs against the simulator (its folder on
# LD_LIBRARY_PATH) and must read the library's version and one reading.
# Usage: install-and-consume.sh <build> <source> <version> <C compiler> <simulator folder>
set -euo pipefail
build=$1 source=$2 version=$3 cc=$4 sim=$5
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/delivery/delivery-checks.sh
. "$here/delivery-checks.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/qxhalvek-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >"$work/install.log"
major=${version%%.*}
libdir=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expected=(include/qxhalvek.h "$libdir/libqxhalvek.so.$version" "$libdir/libqxhalvek.so.$major" "$libdir/libqxhalvek.so"
          "$libdir/pkgconfig/qxhalvek.pc" "$libdir/cmake/qxhalvek/qxhalvekConfig.cmake"
          "$libdir/cmake/qxhalvek/qxhalvekConfigVersion.cmake" "$libdir/cmake/qxhalvek/qxhalvekTargets.cmake"
          bin/halvekmon share/doc/qxhalvek/README.md share/doc/qxhalvek/examples/halvek-alerts.yml
          share/doc/qxhalvek/examples/halvek-alerts.test.yml share/doc/qxhalvek/examples/lab/alertmanager.yml lib/systemd/system/halvekmon.service etc/default/halvekmon)
[ -f "$source/tools/halvekmon/halvekmon.1" ] && expected+=(share/man/man1/halvekmon.1.gz)
(cd "$prefix" && find . -mindepth 1 ! -type d | sed 's|^\./||' | sort) >"$work/installed"
expect_files "the install" "$work/installed" "${expected[@]}"
expect_no_standin "the install" "$work/installed" "$sim"
objdump -p "$prefix/$libdir/libqxhalvek.so.$version" | grep -q "SONAME *libqxhalvek.so.$major$" ||
  fail "the installed library's SONAME is not libqxhalvek.so.$major"
for binary in "$libdir/libqxhalvek.so.$version" bin/halvekmon; do
  expect_debug_apart "$prefix/$binary" objdump
  expect_debug_by_build_id "$prefix/$binary" "$prefix/lib/debug"
done
# The files that name the install's paths name this prefix's.
[ "$(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --variable=prefix qxhalvek)" = "$prefix" ] ||
  fail "qxhalvek.pc's prefix is not $prefix: $(grep '^prefix=' "$prefix/$libdir/pkgconfig/qxhalvek.pc")"
unit=$prefix/lib/systemd/system/halvekmon.service
grep -qxF "ExecStart=$prefix/bin/halvekmon \$ARGS" "$unit" || fail "the unit does not start $prefix/bin/halvekmon"
grep -qxF "EnvironmentFile=$prefix/etc/default/halvekmon" "$unit" || fail "the unit does not read $prefix/etc/default/halvekmon"
# halvekmon finds the library of its own prefix, with no search path set.
[ "$(env -u LD_LIBRARY_PATH "$prefix/bin/halvekmon" --version)" = "halvekmon, qxhalvek library $version" ] ||
  fail "the installed halvekmon does not run with the installed library"

# The simulated system the consumers read: a chassis reached over the network.
export QXSIM_SYSTEM="$source/tests/fixtures/halvekmon/steady-system.json"
export QXHALVEK_REGISTRY="$work/empty.reg"
reading="rail 0 12.05 V"

# 1. A C program through pkg-config.
mkdir "$work/pkgconfig"
# shellcheck disable=SC2046
"$cc" "$here/consumer/consumer.c" -o "$work/pkgconfig/consumer" \
  $(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --cflags --libs "qxhalvek >= $version")
LD_LIBRARY_PATH="$prefix/$libdir:$sim" expect_consumer "pkg-config" "$version" "$reading" "$work/pkgconfig/consumer"

# 2. A CMake project with find_package(qxhalvek 3.2 CONFIG).
cmake -S "$here/consumer" -B "$work/package" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$prefix" \
  -DQXHALVEK_TAKEN_AS=package >"$work/package.log" || { cat "$work/package.log"; fail "find_package consumer: configure"; }
cmake --build "$work/package" >>"$work/package.log" || { cat "$work/package.log"; fail "find_package consumer: build"; }
LD_LIBRARY_PATH="$sim" expect_consumer "find_package" "$version" "$reading" "$work/package/consumer"

# 3. A CMake project that takes the sources with add_subdirectory: the
# library only, without the project's tests and benchmarks.
cmake -S "$here/consumer" -B "$work/subproject" -G Ninja -DCMAKE_C_COMPILER="$cc" \
  -DQXHALVEK_TAKEN_AS=subproject -DQXHALVEK_SOURCE_DIR="$source" >"$work/subproject.log" ||
  { cat "$work/subproject.log"; fail "add_subdirectory consumer: configure"; }
if cmake --build "$work/subproject" --target help | grep -E "^(foundation_tests|gtest|bench_[a-z_]+):"; then
  fail "add_subdirectory consumer: the project's tests or benchmarks are built as a subproject"
fi
cmake --build "$work/subproject" --target consumer >>"$work/subproject.log" ||
  { cat "$work/subproject.log"; fail "add_subdirectory consumer: build"; }
LD_LIBRARY_PATH="$sim" expect_consumer "add_subdirectory" "$version" "$reading" "$work/subproject/consumer"

echo "install into a prefix, and pkg-config, find_package and add_subdirectory consumers: all as expected"
