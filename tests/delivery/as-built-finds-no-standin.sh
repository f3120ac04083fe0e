#!/usr/bin/env bash
# Runs halvekmon as built, with the simulator's folder on no search path, and
# a system model that would answer if a stand-in were loaded: the monitor must
# name the missing configuration library, and (on Linux, by the loader's own
# trace) load nothing from the simulator's folder.
# Usage: as-built-finds-no-standin.sh <halvekmon> <simulator folder> [emulator...]
set -euo pipefail
tool=$1 sim=$2
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/qxhalvek-nostandin.XXXXXX")
trap 'rm -rf "$work"' EXIT

unset LD_LIBRARY_PATH WINEPATH
export QXSIM_SYSTEM="$work/system.json" QXHALVEK_REGISTRY="$work/registry.reg"
echo '{}' >"$QXSIM_SYSTEM"
cd "$work"
status=0
if (($#)); then
  "$@" "$tool" >out.txt 2>err.txt || status=$?
  library=qxpxicfgapi.dll
else
  LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/trace" "$tool" >out.txt 2>err.txt || status=$?
  library=qxpxicfgapi.so
  if grep -h "calling init: $sim/" trace.* ; then
    echo "FAIL: halvekmon loaded a stand-in from the simulator's folder"; exit 1
  fi
fi
cat out.txt err.txt
if ((status == 0)); then
  echo "FAIL: halvekmon succeeded without any vendor library"; exit 1
fi
if ! grep -q "configured parts not all listed: .*$library" err.txt; then
  echo "FAIL: halvekmon did not name the missing $library"; exit 1
fi
echo "halvekmon as built names the missing $library and loads no stand-in"
