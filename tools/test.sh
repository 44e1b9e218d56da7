#!/usr/bin/env bash
# Builds everything of the Release configuration (programs, tests, benchmarks) with g++
# and -Werror (tools/build.sh werror, build/werror: a g++ warning fails the run), then the
# sanitizer configuration, and runs every test
# (labels unit and e2e) after a short run of each fuzz target (clang's libFuzzer): the SCPI
# translator, the executor on the simulated instrument and a session's byte stream.
# Extra arguments go to ctest for the main run, e.g. tools/test.sh -L unit. Such a run asks
# for some of the tests, so it skips the checks beside them (the g++ -Werror build and the
# fuzz run); CI (.ci/run) passes no arguments and runs both.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/install-deps.sh"
if [[ $# -eq 0 ]]; then
  "$here/tools/build.sh" werror
fi
"$here/tools/build.sh" asan
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

if [[ $# -eq 0 ]]; then
  "$here/tools/build.sh" fuzz
  ctest --test-dir "$here/build/fuzz" --output-on-failure -R _fuzz
fi

cd "$here/build/asan"
ctest --output-on-failure -j "$(nproc)" "$@"
