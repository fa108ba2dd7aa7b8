#!/usr/bin/env bash
# The experiment against the stand-in simulator, in a fresh working folder:
# installs what is missing, builds the release preset, copies the reference flight files into
# run/demo-<date-time>/, starts the stand-in simulator and runs the experiment there with its
# output on the console. Ctrl-C ends both; so does the end of the experiment (press Enter at its
# last line). Usage: scripts/demo.sh [WORKING_FOLDER]
# A relative WORKING_FOLDER is taken from the current directory. Nothing is made while the
# program's UDP ports are taken.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

work=${1:-$root/run/demo-$(date +%Y%m%d-%H%M%S)}
if [[ "$work" != /* ]]; then
    work=$PWD/$work
fi

# Refuses the start while another program holds one of the ports the program and the stand-in
# use; asked before the build (so that a refusal comes at once) and again just before the start.
refuse_taken_ports() {
    if ss -uln 2>/dev/null | grep -qE ':(48999|49000)\b'; then
        echo "UDP port 48999 or 49000 is taken by another program; end it first:" >&2
        ss -ulpn 2>/dev/null | grep -E ':(48999|49000)\b' >&2 || true
        exit 1
    fi
}

cd "$root"
refuse_taken_ports
scripts/install-deps.sh
echo "== building (release preset)"
cmake --preset release >/dev/null
cmake --build --preset release --target velmora velmora_standin_sim
refuse_taken_ports

if [[ -e "$work/population" ]]; then
    echo "$work already holds an evolution: this run resumes it."
fi
mkdir -p "$work"
cp data/route.txt data/chk.txt data/best_fit.txt "$work/"
work=$(cd "$work" && pwd)

standin_pid=""
program_pid=""
cleanup() {
    trap - EXIT INT TERM
    for pid in $program_pid $standin_pid; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in $program_pid $standin_pid; do
        wait "$pid" 2>/dev/null || true
    done
    echo
    echo "The files of this run are in $work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The stand-in keeps pace with the program: as fast as it reads, never ahead of it.
build/release/standin/velmora-standin --pace 100000 --wait-for-program 2>"$work/standin.log" &
standin_pid=$!

echo "== the experiment runs in $work"
echo "   (the stand-in simulator logs to $work/standin.log; Ctrl-C ends the run)"
cd "$work"
"$root/build/release/src/velmora" 0<&0 &
program_pid=$!
status=0
wait "$program_pid" || status=$?
program_pid=""
echo
echo "The experiment ended with exit status $status."
exit "$status"
