#!/usr/bin/env bash
# Runs the link benchmarks with repetitions and prints the medians per datagram and the ratios
# that matter: the link's receive over the bare receive, and the broker's per-datagram work over
# one bare receive.
# Usage: bench/run.sh <build dir> [repetitions, default 15]
set -euo pipefail
build="${1:?usage: bench/run.sh <build dir> [repetitions]}"
repetitions="${2:-15}"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$build/bench/velmora_bench" --benchmark_filter='BM_UpdateWithoutSocket|BM_ReceiveSideBySide' \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=json \
    >/dev/null
python3 - "$out" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
med = {r["run_name"].split("/")[0]: r for r in runs if r.get("aggregate_name") == "median"}
work = 1e9 / med["BM_UpdateWithoutSocket"]["items_per_second"]
side = med["BM_ReceiveSideBySide"]
print(f"medians over {runs[0].get('repetitions', '?')} repetitions, per datagram:")
print(f"  broker work without socket  {work:8.1f} ns   (parse of 19 slots, route, 23 check predicates)")
print(f"  bare receive                {side['bare_ns']:8.1f} ns")
print(f"  link receive                {side['link_ns']:8.1f} ns")
print(f"  update over UDP             {side['update_ns']:8.1f} ns")
print(f"  link / bare                 {side['link_over_bare']:8.3f}    (overhead {100 * (side['link_over_bare'] - 1):+.1f} %)")
print(f"  update / bare               {side['update_over_bare']:8.3f}")
print(f"  broker work / bare receive  {work / side['bare_ns']:8.3f}")
PY
