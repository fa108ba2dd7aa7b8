#!/usr/bin/env bash
# scripts/demo.sh started while one of the program's UDP ports is taken: it must refuse at once
# (before building anything), make no working folder, and leave a folder the user already had
# as it was. A relative folder is taken from the directory the script is started in.
# Usage: demo_refusal_test.sh BARE_RECEIVER DEMO_SCRIPT
set -euo pipefail
receiver=$1
demo=$2
root=$(cd "$(dirname "$demo")/.." && pwd)

command -v ss >/dev/null || { echo "no ss here: the demo cannot see the ports"; exit 77; }

here=$(mktemp -d)
holder=""
finish() {
    if [[ -n "$holder" ]]; then
        kill -TERM "$holder" 2>/dev/null || true
        wait "$holder" 2>/dev/null || true
    fi
    rm -rf "$here"
}
trap finish EXIT
cd "$here"

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# Runs the demo with FOLDER from $here; it must end with status 1 and name the taken port.
refused() {
    local status=0
    timeout 60 "$demo" "$1" </dev/null >out.txt 2>err.txt || status=$?
    if [[ $status -ne 1 ]] || ! grep -q "is taken by another program" err.txt; then
        fail "demo $1: status $status, expected a refusal"
        cat out.txt err.txt
    fi
}

for port in 48999 49000; do
    "$receiver" "$port" &
    holder=$!
    for _ in $(seq 100); do
        ss -uln | grep -qE ":$port\b" && break
        sleep 0.05
    done
    ss -uln | grep -qE ":$port\b" || { echo "the port holder did not start"; exit 1; }

    # A folder that does not exist yet: nothing is made, here or in the repository.
    had_in_root=$([[ -e "$root/refused-demo" ]] && echo yes || echo no)
    refused "refused-demo/run"
    [[ ! -e refused-demo ]] || fail "port $port: the demo made refused-demo/ though it refused"
    [[ $had_in_root == yes || ! -e "$root/refused-demo" ]] ||
        fail "port $port: the demo made refused-demo/ in the repository"

    # The user's own folder: kept as it was, nothing added.
    mkdir -p own
    echo mine >own/notes
    refused "own"
    [[ "$(ls -A own)" == "notes" && "$(cat own/notes)" == "mine" ]] ||
        fail "port $port: the demo changed the user's folder own/: $(ls -A own)"
    rm -rf own

    kill -TERM "$holder"
    wait "$holder" 2>/dev/null || true
    holder=""
done

((failures == 0))
