#!/usr/bin/env bash
# A complete fresh experiment against the stand-in simulator, measured: exactly 145 generations
# (a best_fit.txt that every generation beats), the default step of 0.05 simulated seconds, and
# the fastest pace the program keeps (the stand-in sends each datagram once the program has read
# the one before). Beside the program, in the same run, a bare receiver gets a copy of every
# datagram at the same pace (the stand-in also waits until it has read the one before) and makes
# the program's receives and sends with no work between them: it receives each copy as the
# program's link receives, and sends back as many datagrams, of the same sizes, as the program
# sent the stand-in in answer to the datagram before (each copy tells them), to a socket that the
# stand-in reads. Its CPU time per datagram is the floor that the program's is set against, user
# time apart (most of the floor's is system time: the receives and the sends).
# Storing the evolution: after printing each generation line the program leaves its socket
# unread while it stores the evolution (and breeds the next generation); the stand-in logs how
# long each such wait lasts, and the script takes the waits under the generation lines.
#
# It uses the fixed ports 48999 and 49000 (and 48990 for the copies): on a shared machine, run it
# in a network namespace of its own, as root:
#   unshare -n sh -c 'ip link set lo up && bench/experiment_bench.sh --datagrams 1000000'
# The runs of a loaded machine differ: compare figures measured side by side (the floor is), and
# medians.
#
# Usage: bench/experiment_bench.sh [--runs N] [--datagrams N] [--step SECONDS] [--build DIR]
#   --runs N        repeat N times and print the medians too (default 3)
#   --datagrams N   end each run after N datagrams instead of at the end of the experiment (a
#                   shorter measurement of the same road: 1000000 takes about half a minute,
#                   where the complete experiment, 45 million datagrams, takes most of an hour)
#   --step SECONDS  the stand-in's time step (5 makes a complete experiment take about a minute)
#   --build DIR     build and use an optimised build in DIR instead of the release preset's
#                   (build/release), so that later builds there leave a long run alone
# Needs Linux (/proc), python3 (bench/experiment_report.py works out and prints the figures from
# what each run leaves) and the release build, which it makes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=3
limit=0
step=0.05
build=""
while (($#)); do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --datagrams) limit=$2; shift 2 ;;
        --step) step=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        *) echo "usage: $0 [--runs N] [--datagrams N] [--step SECONDS] [--build DIR]" >&2; exit 2 ;;
    esac
done

cd "$root"
targets=(--target velmora velmora_standin_sim velmora_bare_receiver)
if [[ -z $build ]]; then
    cmake --preset release >/dev/null
    cmake --build --preset release "${targets[@]}" >/dev/null
    bin=$root/build/release
else
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" "${targets[@]}" >/dev/null
    bin=$(realpath "$build")
fi
mirror_port=48990
report=(python3 "$root/bench/experiment_report.py")

pids=()
folders=()
stop_all() {
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    pids=()
}
# The runs' folders are kept until the end, for the medians.
trap 'stop_all; ((${#folders[@]} == 0)) || rm -rf "${folders[@]}"' EXIT
trap 'exit 130' INT TERM

"${report[@]}" heading
for ((run = 1; run <= runs; run++)); do
    work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench.XXXXXX")
    folders+=("$work")
    cp data/route.txt data/chk.txt "$work/"
    for s in $(seq 300); do echo -1; done >"$work/best_fit.txt"
    mkfifo "$work/keys"

    "$bin/standin/velmora-bare-receiver" "$mirror_port" >"$work/bare.txt" &
    bare=$!
    pids+=("$bare")
    standin_args=(--quiet --step "$step" --pace 1000000 --wait-for-program --mirror-port "$mirror_port"
                  --pause-log "$work/pauses.txt")
    ((limit > 0)) && standin_args+=(--datagrams "$limit")
    "$bin/standin/velmora-standin" "${standin_args[@]}" 2>"$work/standin.txt" &
    standin=$!
    pids+=("$standin")

    start=$(date +%s.%N)
    # Each line of the program's output gets the time it came (seconds of the system clock).
    mkfifo "$work/lines"
    while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done \
        <"$work/lines" >"$work/out.txt" &
    stamper=$!
    (cd "$work" && exec "$bin/src/velmora" <keys >lines 2>err.txt) &
    program=$!
    pids+=("$program")
    exec 3>"$work/keys"
    # The end: "Optimization finished" (the program then waits for a key), or the stand-in's limit.
    while kill -0 "$program" 2>/dev/null; do
        if grep -q "Optimization finished" "$work/out.txt" 2>/dev/null; then break; fi
        if ((limit > 0)) && ! kill -0 "$standin" 2>/dev/null; then break; fi
        sleep 0.05
    done
    end=$(date +%s.%N)
    if ! kill -0 "$program" 2>/dev/null; then
        echo "run $run: the program ended before the experiment did:" >&2
        cat "$work/err.txt" >&2
        exec 3>&-
        stop_all
        continue
    fi
    printf 'start=%s\nend=%s\n' "$start" "$end" >"$work/times"
    cp "/proc/$program/stat" "$work/program.stat"
    cp "/proc/$program/status" "$work/program.status"
    echo >&3
    exec 3>&-
    kill -TERM "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    wait "$stamper" 2>/dev/null || true
    kill -INT "$standin" 2>/dev/null || true
    wait "$standin" || true
    sleep 0.2
    kill -INT "$bare"
    wait "$bare" || true
    pids=()

    "${report[@]}" run "$run" "$work"
done

"${report[@]}" medians "${folders[@]}"
