#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time and fails on any crash,
# sanitizer report, time-out or leak.
# Usage: fuzz/run.sh <build dir>   (FUZZ_SECONDS, default 20, is the time per target)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: fuzz/run.sh <build dir>}"
seconds="${FUZZ_SECONDS:-20}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

status=0
shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
if [[ ${#targets[@]} -eq 0 ]]; then
    echo "fuzz: no fuzz targets in $build/fuzz" >&2
    exit 1
fi
for exe in "${targets[@]}"; do
    [[ -x "$exe" && -f "$exe" ]] || continue
    name="${exe##*/fuzz_}"
    seeds=()
    [[ -d "$here/seeds/$name" ]] && seeds=("$here/seeds/$name")
    mkdir -p "$work/$name"
    echo "== fuzz_$name for ${seconds}s"
    # -timeout: one input taking longer than 10 s is a hang; the outer timeout bounds the run.
    if ! timeout --kill-after=10 $((seconds + 60)) "$exe" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$name-" \
        "$work/$name" "${seeds[@]}" >"$work/$name.log" 2>&1; then
        tail -n 60 "$work/$name.log" >&2
        mkdir -p "$build/fuzz-artifacts"
        cp "$work/$name"-* "$build/fuzz-artifacts/" 2>/dev/null || true
        echo "fuzz: fuzz_$name failed (artifacts in $build/fuzz-artifacts)" >&2
        status=1
    else
        grep -E '^stat::number_of_executed_units|^Done' "$work/$name.log" || true
    fi
done
exit "$status"
