#!/usr/bin/env bash
# Every option that velmora-standin --help lists is documented in standin/README.md, both in
# the synopsis and as `--option` in the text.
# Usage: standin_options_documented_test.sh STANDIN README
set -euo pipefail
standin=$1
readme=$2

options=$("$standin" --help | grep -oE -- '^  --[a-z-]+' | sed 's/^ *//')
[[ -n "$options" ]] || { echo "no options in the --help text"; exit 1; }
missing=0
for option in $options; do
    if ! grep -qF -- "[$option" "$readme"; then
        echo "not in the synopsis of $readme: $option"
        missing=1
    fi
    if ! grep -qF -- "\`$option" "$readme"; then
        echo "not described in $readme: $option"
        missing=1
    fi
done
exit "$missing"
