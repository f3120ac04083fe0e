#!/usr/bin/env bash
# Makes the Debian packages with cpack and checks them: each package's
# contents (and no stand-in), the library in the multiarch folder, the debug
# files by build ID, dependencies from dpkg-shlibdeps, the settings file a
# conffile, no lintian error on any package; the systemd unit as packaged,
# through systemd-analyze (verify, and an exposure of at most 5.0); and a real
# install with apt-get (as root; otherwise the packages are unpacked with
# dpkg -x), where consumers built through the packaged pkg-config file and
# CMake package read the simulator. The packages are removed again.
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
major=${version%%.*}
libdir=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
# The packages, and what each must hold.
names=("libqxhalvek$major" libqxhalvek-dev qxhalvek qxhalvek-dbg)
declare -A holds=(
  ["libqxhalvek$major"]="$libdir/libqxhalvek.so.$version $libdir/libqxhalvek.so.$major"
  [libqxhalvek-dev]="usr/include/qxhalvek.h $libdir/libqxhalvek.so $libdir/pkgconfig/qxhalvek.pc
                     $libdir/cmake/qxhalvek/qxhalvekConfig.cmake $libdir/cmake/qxhalvek/qxhalvekConfigVersion.cmake
                     $libdir/cmake/qxhalvek/qxhalvekTargets.cmake"
  [qxhalvek]="usr/bin/halvekmon usr/lib/systemd/system/halvekmon.service etc/default/halvekmon
              usr/share/doc/qxhalvek/README.md usr/share/doc/qxhalvek/examples/halvek-alerts.yml
              usr/share/doc/qxhalvek/examples/halvek-alerts.test.yml"
  [qxhalvek-dbg]=""
)
[ -f "$source/tools/halvekmon/halvekmon.1" ] && holds[qxhalvek]+=" usr/share/man/man1/halvekmon.1.gz"
packages=()
for name in "${names[@]}"; do
  package=$work/${name}_${version}_$arch.deb
  [ -f "$package" ] || { ls "$work"; fail "cpack made no ${name}_${version}_$arch.deb"; }
  packages+=("$package")
  dpkg-deb --fsys-tarfile "$package" | tar -t | sed 's|^\./||' | grep -v '/$' | sort >"$work/$name.contents"
  # shellcheck disable=SC2086
  expect_files "$name" "$work/$name.contents" ${holds[$name]} "usr/share/doc/$name/copyright" \
    "usr/share/doc/$name/changelog.gz"
  expect_no_standin "$name" "$work/$name.contents" "$sim"
  if [ "$name" != qxhalvek-dbg ] && grep '\.debug$' "$work/$name.contents"; then fail "$name holds debug information"; fi
  dpkg-deb -x "$package" "$work/root"
done
root=$work/root

# The debug package holds exactly the debug files of the two binaries, by
# their build IDs.
for binary in "$libdir/libqxhalvek.so.$version" usr/bin/halvekmon; do
  expect_debug_by_build_id "$root/$binary" "$root/usr/lib/debug"
done
[ "$(grep -c '^usr/lib/debug/\.build-id/.*\.debug$' "$work/qxhalvek-dbg.contents")" -eq 2 ] ||
  fail "qxhalvek-dbg does not hold exactly the two debug files: $(cat "$work/qxhalvek-dbg.contents")"

# The man page's FILES are the installed paths: each one the packages ship,
# or the registry file that the library reads by default and the site writes.
if [ -f "$source/tools/halvekmon/halvekmon.1" ]; then
  files=$(awk '/^\.SH/ { in_files = $2 == "FILES" } in_files && tag && sub(/^\.I /, "") { gsub(/\\-/, "-"); print }
               { tag = /^\.TP/ }' "$source/tools/halvekmon/halvekmon.1")
  [ -n "$files" ] || fail "the man page names no FILES"
  for path in $files; do
    [ -e "$root$path" ] || [ "$path" = /etc/qxhalvek/registry.reg ] || fail "the man page's FILES names $path, which no package installs"
  done
fi

depends() { dpkg-deb -f "$work/${1}_${version}_$arch.deb" Depends; }
[[ "$(depends "libqxhalvek$major")" == *libc6* && "$(depends "libqxhalvek$major")" == *libstdc++6* ]] ||
  fail "the library's dependencies are not from dpkg-shlibdeps: '$(depends "libqxhalvek$major")'"
[[ "$(depends qxhalvek)" == *"libqxhalvek$major (>= $version)"* && "$(depends qxhalvek)" == *libc6* ]] ||
  fail "halvekmon's dependencies: '$(depends qxhalvek)'"
[ "$(dpkg-deb --ctrl-tarfile "$work/qxhalvek_${version}_$arch.deb" | tar -xO ./conffiles)" = /etc/default/halvekmon ] ||
  fail "/etc/default/halvekmon is not the package's conffile"

lintian --tag-display-limit 0 "${packages[@]}" >"$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
if grep -q '^E: ' "$work/lintian.txt"; then fail "lintian reports errors"; fi

# The unit as packaged. systemd-analyze needs no running systemd: verify
# reads the unpacked packages as the root (with the system's targets beside
# them, and their man page for Documentation=), and any complaint it prints
# counts.
unit=usr/lib/systemd/system/halvekmon.service
cp -n /usr/lib/systemd/system/*.target "$root/usr/lib/systemd/system/"
verified=$(MANPATH="$root/usr/share/man" systemd-analyze verify --root="$root" halvekmon.service 2>&1) ||
  fail "systemd-analyze verify: $verified"
[ -z "$verified" ] || fail "systemd-analyze verify complains: $verified"
systemd-analyze security --offline=yes "$root/$unit" >"$work/security.txt" 2>&1 || true
exposure=$(sed -n 's/^→ Overall exposure level for halvekmon.service: \([0-9.]*\) .*/\1/p' "$work/security.txt")
[ -n "$exposure" ] || { cat "$work/security.txt"; fail "systemd-analyze security gave no exposure"; }
awk -v e="$exposure" 'BEGIN { exit !(e <= 5.0) }' || { cat "$work/security.txt"; fail "the unit's exposure $exposure is over 5.0"; }
echo "halvekmon.service: verified, exposure $exposure"

export QXSIM_SYSTEM="$source/tests/fixtures/halvekmon/steady-system.json"
export QXHALVEK_REGISTRY="$work/empty.reg"
reading="rail 0 12.05 V"
# QXHALVEK_UNPACK_PACKAGE=1 keeps to the unpacked packages even as root.
if [ "$(id -u)" -eq 0 ] && [ "${QXHALVEK_UNPACK_PACKAGE:-0}" != 1 ]; then
  # A real install, one test run at a time on this machine.
  exec 9>/tmp/qxhalvek-package-install.lock
  flock 9
  trap 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${names[@]}" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "${packages[@]}" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get install the packages"; }
  root=""
  [ "$(halvekmon --version)" = "halvekmon, qxhalvek library $version" ] || fail "the installed halvekmon"
  [ "$(pkg-config --modversion qxhalvek)" = "$version" ] || fail "the installed pkg-config file"
  # The installed library is where the loader finds it without help, and
  # pkg-config adds no folder of its own to a compile.
  ldconfig -p | grep -Eq "libqxhalvek\.so\.$major .*=> (/usr)?/${libdir#usr/}/libqxhalvek\.so\.$major$" ||
    fail "the loader's cache has no /$libdir/libqxhalvek.so.$major"
  [ "$(pkg-config --cflags --libs qxhalvek | xargs)" = "-lqxhalvek" ] ||
    fail "pkg-config --cflags --libs qxhalvek gives '$(pkg-config --cflags --libs qxhalvek)'"
  pkgconfig=(qxhalvek)
else
  [ "$(LD_LIBRARY_PATH="$root/$libdir" "$root/usr/bin/halvekmon" --version)" = "halvekmon, qxhalvek library $version" ] ||
    fail "the unpacked halvekmon"
  pkgconfig=(--define-variable=prefix="$root/usr" qxhalvek)
  export PKG_CONFIG_PATH="$root/$libdir/pkgconfig"
fi
# shellcheck disable=SC2046
"$cc" "$here/consumer/consumer.c" -o "$work/consumer" $(pkg-config --cflags --libs "${pkgconfig[@]}")
LD_LIBRARY_PATH="${root:+$root/$libdir:}$sim" expect_consumer "packaged pkg-config" "$version" "$reading" "$work/consumer"
cmake -S "$here/consumer" -B "$work/package" -G Ninja -DCMAKE_C_COMPILER="$cc" ${root:+-DCMAKE_PREFIX_PATH="$root/usr"} \
  -DQXHALVEK_TAKEN_AS=package >"$work/package.log" && cmake --build "$work/package" >>"$work/package.log" ||
  { cat "$work/package.log"; fail "find_package consumer of the package"; }
LD_LIBRARY_PATH="${root:+$root/$libdir:}$sim" expect_consumer "packaged find_package" "$version" "$reading" \
  "$work/package/consumer"
echo "Debian packages as expected"
