#!/usr/bin/env bash
# Builds everything from a clean clone and runs every test: the format check, the release
# build, the AddressSanitizer + UndefinedBehaviorSanitizer build, the Windows build under Wine,
# and a short run of each fuzz target.
# Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --windows

werror=()
[[ "${CI:-}" == "true" ]] && werror=(-DVELMORA_WERROR=ON)

echo "== clang-format"
git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run -Werror
echo "== layers"
python3 scripts/check-layers.py

for preset in release asan; do
    echo "== $preset: configure and build"
    cmake --preset "$preset" "${werror[@]}" >/dev/null
    cmake --build --preset "$preset"
    echo "== $preset: tests"
    ctest --preset "$preset"
done

scripts/windows-test.sh build/release

echo "== fuzz targets"
cmake --preset fuzz "${werror[@]}" >/dev/null
cmake --build --preset fuzz
fuzz/run.sh build/fuzz
