#!/usr/bin/env bash
# Runs the benchmarks with interleaved repetitions and prints the medians per datagram and the
# ratios that matter: the link's receive over the bare receive, and the broker's per-datagram
# work over one bare receive.
# Usage: bench/run.sh <build dir> [repetitions, default 15]
set -euo pipefail
build="${1:?usage: bench/run.sh <build dir> [repetitions]}"
repetitions="${2:-15}"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$build/bench/velmora_bench" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_out="$out" --benchmark_out_format=json
python3 - "$out" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {}
for r in runs:
    if r.get("aggregate_name") == "median":
        name = r["run_name"].split("/")[0]
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[r["time_unit"]]
        median[name] = r["real_time"] * scale
for name, ns in median.items():
    print(f"median {name:24s} {ns:10.1f} ns per datagram")
bare, link = median.get("BM_BareReceive"), median.get("BM_LinkReceive")
work, udp = median.get("BM_UpdateWithoutSocket"), median.get("BM_UpdateOverUdp")
if bare and link:
    print(f"link receive / bare receive      {link / bare:.3f}  (overhead {100 * (link / bare - 1):+.1f} %)")
if bare and work:
    print(f"broker work / bare receive       {work / bare:.3f}")
if bare and udp:
    print(f"update over UDP / bare receive   {udp / bare:.3f}")
PY
