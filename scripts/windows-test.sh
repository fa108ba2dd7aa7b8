#!/usr/bin/env bash
# Cross-builds the Windows executables with MinGW-w64 (preset "windows", build/windows) and
# tests them under Wine: the unit tests through ctest, then the Windows program against the
# Linux stand-in simulator on loopback (the fixed ports 49000 and 48999), one generation at a
# time, with the evolution stored by each build resumed by the other:
#   1. the Windows program, fresh: its first generation at the span of 10 s;
#   2. the Linux program resumes the store written by the Windows program (span 12 s);
#   3. the Windows program resumes the store written by the Linux program (span 14 s);
#   4. the Linux program against the Windows stand-in simulator (span 16 s).
# A best_fit.txt that every flight beats makes the span grow by 2 s per generation, so each
# resumed run shows by its span that it continued the stored evolution instead of starting
# afresh.
# Usage: scripts/windows-test.sh [LINUX_BUILD_DIR]   (default build/release, where the Linux
# program and stand-in are built, and configured as a release build if need be)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_build=$(realpath -m "${1:-build/release}")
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

step "one generation at a time against the Linux stand-in simulator"
linux_program=$linux_build/src/velmora
linux_standin=("$linux_build/standin/velmora-standin" --pace 20000)
# Under Wine the stand-in cannot see the program's receive queue, so it cannot hold back for
# the program: its plain pace must be one the program keeps. Under Wine it sends some 1,900
# datagrams a second at most, which the Linux program keeps easily; the Windows program, under
# the same Wine server, would keep only a few hundred.
windows_standin=("$root/$wine_run" "$root/$build/standin/velmora-standin.exe" --pace 2000)
windows_program=$root/$build/src/velmora.exe
# Both programs must come from the same sources: the Linux ones are brought up to date too.
if [[ ! -f $linux_build/CMakeCache.txt ]]; then
    cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${werror[@]}" >/dev/null
fi
cmake --build "$linux_build" --target velmora velmora_standin_sim

folder=$build/e2e
rm -rf "$folder"
mkdir -p "$folder"
cp data/route.txt data/chk.txt "$folder/"
for ((s = 1; s <= 300; ++s)); do echo "-1000"; done >"$folder/best_fit.txt"

standin_pid="" program_pid=""
stop() { # stops the process of the given pid, if it still runs, and waits for its end
    if [[ -n $1 ]] && kill "$1" 2>/dev/null; then
        wait "$1" 2>/dev/null || true
    fi
}
end_all() {
    stop "$program_pid"
    stop "$standin_pid"
    cleanup
}
trap end_all EXIT

# fly NAME EXPECTED_SPAN STANDIN PROGRAM...: runs the program in the folder against a fresh
# stand-in (STANDIN names the array of its command) until it has stored its first generation
# ("population1", then the same bytes to "population"), then stops both and checks the
# console output.
fly() {
    local name=$1 span=$2
    local -n standin=$3
    shift 3
    local i
    for ((i = 0; ; ++i)); do # another program may still hold the fixed ports
        [[ -z $(ss -Huan '( sport = :49000 or sport = :48999 )') ]] && break
        if ((i == 120)); then
            echo "   $name: FAILED: another program holds UDP port 49000 or 48999"
            exit 1
        fi
        sleep 1
    done
    local started=$SECONDS
    (cd "$folder" && exec "${standin[@]}" --quiet 2>"standin-$name.log") &
    standin_pid=$!
    rm -f "$folder/population1"
    (cd "$folder" && exec "$@" </dev/null >"out-$name.log" 2>"err-$name.log") &
    program_pid=$!
    local done=""
    for ((i = 0; i < 1200; ++i)); do
        if [[ -f $folder/population1 ]] && cmp -s "$folder/population1" "$folder/population"; then
            done=yes
            break
        fi
        kill -0 "$program_pid" 2>/dev/null && kill -0 "$standin_pid" 2>/dev/null || break
        sleep 0.1
    done
    stop "$program_pid"
    program_pid=""
    stop "$standin_pid"
    standin_pid=""
    local out err
    # The Windows program's standard output is in text mode: its lines end with CR LF.
    out=$(tr -d '\r' <"$folder/out-$name.log")
    err=$(cat "$folder/err-$name.log")
    local expected="Current population best individual's fitness"
    if [[ -z $done || -n $err || $(sed -n 1p <<<"$out") != "$expected" ]] ||
        ! sed -n 2p <<<"$out" | grep -Eq "^[-+0-9.e]+ \($span s\)$"; then
        echo "   $name: FAILED (expected its first generation at the span of $span s, stored)"
        echo "--- standard output:"
        echo "$out"
        echo "--- standard error:"
        echo "$err"
        echo "--- stand-in:"
        cat "$folder/standin-$name.log"
        exit 1
    fi
    echo "   $name: $(sed -n 2p <<<"$out") in $((SECONDS - started)) s"
}

fly windows-fresh 10 linux_standin "$root/$wine_run" "$windows_program"
fly linux-resumes-windows-store 12 linux_standin "$linux_program"
fly windows-resumes-linux-store 14 linux_standin "$root/$wine_run" "$windows_program"
fly linux-against-windows-standin 16 windows_standin "$linux_program"
step_done
