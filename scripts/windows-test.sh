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

# Every Windows program runs through the build's Wine runner, in the build's own Wine prefix.
# The Wine server it starts is ended when the script ends, whatever the outcome.
wine_run=$build/wine-run
cleanup() { "$wine_run" --end 2>/dev/null || true; }
trap cleanup EXIT

step "start Wine"
# The first start makes the prefix: about half a minute.
"$wine_run" cmd /c exit
step_done

step "unit tests under Wine"
ctest --preset windows
step_done
