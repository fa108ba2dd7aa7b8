#!/usr/bin/env bash
# Runs the experiment against the stand-in simulator in a fresh working folder.
set -euo pipefail
echo "The experiment and the stand-in simulator are not built yet: nothing to run." >&2
exit 1
