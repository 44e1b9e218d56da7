#!/usr/bin/env bash
# Builds arbmain (only that target) and starts it on the simulated instrument (SCPI on port 5025).
# Extra arguments go to arbmain, e.g. tools/run.sh --scpi-port 6025 --root /tmp/arb
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/install-deps.sh"
"$here/tools/build.sh" release --target arbmain  # only the program, not the tests
exec "$here/build/release/firmware/main/arbmain" "$@"
