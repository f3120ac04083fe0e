#!/usr/bin/env bash
# Makes the Debian packages with cpack and checks them: the contents of
# qxhalvek (and no stand-in), dependencies from dpkg-shlibdeps, no lintian
# error, and a real install with apt-get (as root; otherwise the package is
# unpacked with dpkg -x), where consumers built through the packaged
# pkg-config file and CMake package read the simulator. The package is
# removed again.
# Usage: debian-package.sh <build> <source> <version> <C compiler> <simulator folder>
set -euo pipefail
build=$1 source=$2 version=$3 cc=$4 sim=$5
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/delivery/delivery-checks.sh
. "$here/delivery-checks.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/qxhalvek-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" || { cat "$work/cpack.log"; fail "cpack"; }
arch=$(dpkg --print-architecture)
package=$work/qxhalvek_${version}_$arch.deb
debug_package=$work/qxhalvek-dbg_${version}_$arch.deb
[ -f "$package" ] && [ -f "$debug_package" ] || { ls "$work"; fail "cpack made no qxhalvek_${version}_$arch.deb and -dbg"; }

major=${version%%.*}
dpkg-deb --fsys-tarfile "$package" | tar -t | sed 's|^\./||' | grep -v '/$' | sort >"$work/contents"
expected=(usr/include/qxhalvek.h "usr/lib/libqxhalvek.so.$version" "usr/lib/libqxhalvek.so.$major" usr/lib/libqxhalvek.so
          usr/lib/pkgconfig/qxhalvek.pc usr/lib/cmake/qxhalvek/qxhalvekConfig.cmake
          usr/lib/cmake/qxhalvek/qxhalvekConfigVersion.cmake usr/lib/cmake/qxhalvek/qxhalvekTargets.cmake
          usr/bin/halvekmon usr/share/doc/qxhalvek/copyright usr/share/doc/qxhalvek/changelog.gz
          usr/share/doc/qxhalvek/examples/halvek-alerts.yml usr/share/doc/qxhalvek/examples/halvek-alerts.test.yml
          usr/share/doc/qxhalvek/examples/halvekmon.service)
[ -f "$source/tools/halvekmon/halvekmon.1" ] && expected+=(usr/share/man/man1/halvekmon.1.gz)
expect_files "the package" "$work/contents" "${expected[@]}"
expect_no_standin "the package" "$work/contents" "$sim"
if grep '\.debug$' "$work/contents"; then fail "the package holds debug information"; fi
dpkg-deb --fsys-tarfile "$debug_package" | tar -t | grep -q "usr/lib/.debug/libqxhalvek.so.$version.debug" ||
  fail "qxhalvek-dbg lacks the library's debug information"
depends=$(dpkg-deb -f "$package" Depends)
[[ "$depends" == *libc6* && "$depends" == *libstdc++6* ]] || fail "dependencies not from dpkg-shlibdeps: '$depends'"

lintian --tag-display-limit 0 "$package" >"$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
if grep -q '^E: ' "$work/lintian.txt"; then fail "lintian reports errors"; fi

export QXSIM_SYSTEM="$source/tests/fixtures/halvekmon/steady-system.json"
export QXHALVEK_REGISTRY="$work/empty.reg"
reading="rail 0 12.05 V"
# QXHALVEK_UNPACK_PACKAGE=1 unpacks it even as root.
if [ "$(id -u)" -eq 0 ] && [ "${QXHALVEK_UNPACK_PACKAGE:-0}" != 1 ]; then
  # A real install, one test run at a time on this machine.
  exec 9>/tmp/qxhalvek-package-install.lock
  flock 9
  trap 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq qxhalvek >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$package" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get install $package"; }
  root=""
  [ "$(halvekmon --version)" = "halvekmon, qxhalvek library $version" ] || fail "the installed halvekmon"
  [ "$(pkg-config --modversion qxhalvek)" = "$version" ] || fail "the installed pkg-config file"
  pkgconfig=qxhalvek
else
  dpkg-deb -x "$package" "$work/root"
  root=$work/root
  [ "$(LD_LIBRARY_PATH="$root/usr/lib" "$root/usr/bin/halvekmon" --version)" = "halvekmon, qxhalvek library $version" ] ||
    fail "the unpacked halvekmon"
  pkgconfig="--define-prefix qxhalvek"
  export PKG_CONFIG_PATH="$root/usr/lib/pkgconfig"
fi
# shellcheck disable=SC2046,SC2086
"$cc" "$here/consumer/consumer.c" -o "$work/consumer" $(pkg-config --cflags --libs $pkgconfig)
LD_LIBRARY_PATH="${root:+$root/usr/lib:}$sim" expect_consumer "packaged pkg-config" "$version" "$reading" "$work/consumer"
cmake -S "$here/consumer" -B "$work/package" -G Ninja -DCMAKE_C_COMPILER="$cc" ${root:+-DCMAKE_PREFIX_PATH="$root/usr"} \
  -DQXHALVEK_TAKEN_AS=package >"$work/package.log" && cmake --build "$work/package" >>"$work/package.log" ||
  { cat "$work/package.log"; fail "find_package consumer of the package"; }
LD_LIBRARY_PATH="${root:+$root/usr/lib:}$sim" expect_consumer "packaged find_package" "$version" "$reading" \
  "$work/package/consumer"
echo "Debian packages as expected"
