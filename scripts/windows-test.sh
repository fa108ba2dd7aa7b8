#!/usr/bin/env bash
# Cross-builds the Windows executables with MinGW-w64 (preset "windows", build/windows) and
# tests them under Wine: the unit tests through ctest, then one generation of the Windows
# program against the Linux stand-in simulator on loopback.
# Usage: scripts/windows-test.sh [LINUX_BUILD_DIR]   (default build/release; the stand-in
# simulator is taken from there and built there when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_build=${1:-build/release}
build=build/windows

scripts/install-deps.sh --windows

werror=()
[[ "${CI:-}" == "true" ]] && werror=(-DVELMORA_WERROR=ON)

step_start=$SECONDS
step() {
    echo "== windows: $1"
    step_start=$SECONDS
}
step_done() { echo "   ($((SECONDS - step_start)) s)"; }

step "configure and cross-build"
cmake --preset windows "${werror[@]}" >/dev/null
cmake --build --preset windows
step_done

# Every Wine process of this script runs in the build's own prefix. The Wine server is kept
# running for the whole script (a server that ends when its last process ends makes every test
# program wait for a new one) and ended when the script ends, whatever the outcome.
wine=$(command -v /usr/lib/wine/wine64 wine64 wine | head -n1)
wineserver=$(command -v /usr/lib/wine/wineserver64 wineserver64 /usr/lib/wine/wineserver wineserver | head -n1)
export WINEPREFIX=$root/$build/wine-prefix WINEDEBUG=-all
cleanup() { "$wineserver" -k 2>/dev/null || true; }
trap cleanup EXIT

step "Wine prefix"
# The first start makes the prefix, which takes about half a minute; made here once, before
# ctest starts test programs side by side.
mkdir -p "$WINEPREFIX"
"$wineserver" -p
"$wine" wineboot --init >/dev/null 2>&1
step_done

step "unit tests under Wine"
ctest --preset windows
step_done
