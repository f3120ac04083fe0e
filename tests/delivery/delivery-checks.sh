# Checks shared by the install and package tests (sourced).

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# expect_files <what> <listing file> <path>...: every path is in the listing.
expect_files() {
  local what=$1 listing=$2 path
  shift 2
  for path in "$@"; do
    grep -qxF "$path" "$listing" || { cat "$listing" >&2; fail "$what lacks $path"; }
  done
}

# expect_no_standin <what> <listing file> <simulator folder>: no file of the
# listing is named like a library of the simulator's folder (a stand-in or a
# test library), nor comes from its variants.
expect_no_standin() {
  local what=$1 listing=$2 sim=$3 standin name
  for standin in "$sim"/*.so "$sim"/*.dll; do
    [ -e "$standin" ] || continue
    name=$(basename "$standin")
    if grep -E "(^|/)${name%.*}\.(so|dll)$" "$listing"; then fail "$what holds the stand-in $name"; fi
  done
  if grep -E "(^|/)variants/" "$listing"; then fail "$what holds a simulator variant"; fi
}

# expect_debug_apart <binary> <objdump>: no debug information in the binary,
# which names its separate debug file by a debuglink.
expect_debug_apart() {
  local binary=$1 objdump=$2 sections
  sections=$("$objdump" -h "$binary" | awk '{print $2}')
  if grep -q '^\.debug_' <<<"$sections"; then fail "$(basename "$binary") carries debug information"; fi
  grep -qx '\.gnu_debuglink' <<<"$sections" || fail "$(basename "$binary") names no separate debug file"
}

# build_id <binary>: the binary's build ID, in hexadecimal.
build_id() {
  readelf -n "$1" | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p'
}

# expect_debug_by_build_id <binary> <debug folder>: the binary's debug file is
# <debug folder>/.build-id/<2 hex digits>/<rest of its build ID>.debug, where
# debuggers look for it, and the binary's debuglink names that file.
expect_debug_by_build_id() {
  local binary=$1 folder=$2 id link
  id=$(build_id "$binary")
  [ -n "$id" ] || fail "$(basename "$binary") has no build ID"
  [ -f "$folder/.build-id/${id:0:2}/${id:2}.debug" ] ||
    fail "no debug file $folder/.build-id/${id:0:2}/${id:2}.debug for $(basename "$binary")"
  link=$(readelf -p .gnu_debuglink "$binary" | sed -n 's/^ *\[ *0\] *//p')
  [ "$link" = "${id:2}.debug" ] || fail "$(basename "$binary")'s debuglink names '$link', not ${id:2}.debug"
}

# expect_consumer <name> <version> <reading> <command>...: the consumer prints
# the library's version and the reading, and nothing else.
expect_consumer() {
  local name=$1 version=$2 reading=$3 out
  shift 3
  out=$("$@" | tr -d '\r') || fail "the $name consumer failed: $out"
  [ "$out" = "version $version"$'\n'"$reading" ] || fail "the $name consumer printed: $out"
  echo "$name consumer: version $version, $reading"
}
