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
# time apart (the floor's is nearly all system time: the receives and the sends).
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
#                   shorter measurement of the same road: 1000000 takes a minute and a half,
#                   where the complete experiment, 45 million datagrams, takes 45 to 60 minutes)
#   --step SECONDS  the stand-in's time step (5 makes a complete experiment take about a minute)
#   --build DIR     build and use an optimised build in DIR instead of the release preset's
#                   (build/release), so that later builds there leave a long run alone
# Needs Linux (/proc) and the release build, which it makes.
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
ticks=$(getconf CLK_TCK)

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    pids=()
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# CPU seconds (user + system) of a live process, from /proc/PID/stat.
cpu_of() { awk -v t="$ticks" '{ sub(/^.*\) /, ""); print ($12 + $13) / t, $12 / t, $13 / t }' "/proc/$1/stat"; }
field() { sed -n "s/^$1=//p" "$2" | head -n1; }

results=$(mktemp)
for ((run = 1; run <= runs; run++)); do
    work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench.XXXXXX")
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
        cleanup
        rm -rf "$work"
        continue
    fi
    read -r cpu user system < <(cpu_of "$program")
    peak=$(awk '/VmHWM/ { print $2 }' "/proc/$program/status")
    generations=$(grep -c ' s)$' "$work/out.txt" || true)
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

    sent=$(sed -n 's/.*sent \([0-9]*\) datagrams (.*/\1/p' "$work/standin.txt")
    consumed=$(sed -n "s/.* \([0-9]*\) datagrams sent to the program's socket.*/\1/p" "$work/standin.txt")
    answers=$(sed -n "s/.* \([0-9]*\) datagrams from the program told to the mirror's.*/\1/p" "$work/standin.txt")
    # The wait that holds each generation line's time: storing that generation.
    read -r pause_count pauses < <(awk '
        FNR == NR { start[NR] = $1; end[NR] = $2; n = NR; next }
        / s\)$/ { t = $1; for (i = 1; i <= n; i++) if (start[i] <= t + 0.002 && t <= end[i]) { c++; sum += end[i] - start[i]; break } }
        END { printf "%d %f\n", c, sum }' "$work/pauses.txt" "$work/out.txt")
    bare_count=$(field datagrams "$work/bare.txt")
    bare_cpu=$(field cpu_seconds "$work/bare.txt")
    bare_user=$(field user_seconds "$work/bare.txt")
    bare_answers=$(field answers "$work/bare.txt")
    awk -v run="$run" -v wall="$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" -v sent="$sent" -v consumed="$consumed" \
        -v cpu="$cpu" -v peak="$peak" -v pauses="$pauses" -v bare="$bare_count" -v bcpu="$bare_cpu" \
        -v gens="$generations" -v user="$user" -v buser="$bare_user" -v npauses="$pause_count" \
        -v answers="$answers" -v banswers="$bare_answers" 'BEGIN {
        per = cpu / consumed * 1e6; bper = bcpu / bare * 1e6
        uper = user / consumed * 1e6; buper = buser / bare * 1e6
        printf "run %d: %d generations, wall %.1f s, datagrams sent %d, consumed %d\n", run, gens, wall, sent, consumed
        printf "       program CPU %.2f s (user %.2f s) = %.3f us per datagram consumed (user %.3f us, %.1f%%); %d datagrams sent in answer; peak memory %d kB\n", cpu, user, per, uper, 100 * uper / per, answers, peak
        printf "       floor (bare receiver) CPU %.2f s (user %.2f s) for %d datagrams = %.3f us per datagram (user %.3f us, %.1f%%); %d datagrams sent in answer\n", bcpu, buser, bare, bper, buper, 100 * buper / bper, banswers
        printf "       program / floor: %.3f (user %.3f us over the floor'"'"'s, system %.3f us)\n", per / bper, uper - buper, (per - uper) - (bper - buper)
        printf "       storing the evolution (and breeding the next generation): %d of %d generations seen, %.3f s = %.3f%% of the run\n", npauses, gens, pauses, 100 * pauses / wall
        printf "R %f %f %f %f %f %f %f\n", wall, per, bper, per / bper, 100 * pauses / wall, uper, buper > "/dev/stderr"
    }' 2>>"$results"
    rm -rf "$work"
done

measured=$(grep -c '^R' "$results" || true)
if ((measured > 1)); then
    median() { grep '^R' "$results" | awk -v c="$1" '{ print $c }' | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
    printf "median of %d runs: wall %.1f s, program %.3f us per datagram (user %.3f us), floor %.3f us (user %.3f us), program / floor %.3f, storing %.3f%% of the run\n" \
        "$measured" "$(median 2)" "$(median 3)" "$(median 7)" "$(median 4)" "$(median 8)" "$(median 5)" "$(median 6)"
fi
rm -f "$results"
