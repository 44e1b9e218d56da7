#!/usr/bin/env bash
# Builds everything of the Release configuration (programs, tests, benchmarks) with g++
# and -Werror (tools/build.sh werror, build/werror: a g++ warning fails the run) and the
# sanitizer configuration, and runs every test (labels unit and e2e) after a short run of
# each fuzz target (clang's libFuzzer): the SCPI translator, the executor on the simulated
# instrument and a session's byte stream.
# The g++ build runs beside the rest at idle priority (SCHED_IDLE): it takes a core only
# when the sanitizer builds and the tests leave it idle (the end-to-end tests spend most of
# their time waiting on their instruments), and the run waits for it at the end; its
# output is in build/werror.log, shown when it fails.
# Extra arguments go to ctest for the main run, e.g. tools/test.sh -L unit. Such a run asks
# for some of the tests, so it skips the checks beside them (the g++ -Werror build and the
# fuzz run); CI (.ci/run) passes no arguments and runs both.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/install-deps.sh"
werror_pid=
werror_log="$here/build/werror.log"
if [[ $# -eq 0 ]]; then
  mkdir -p "$here/build"
  # A process group of its own (job control), so that a run that ends early stops all of
  # it; not a session of its own, whose scheduling group would share the cores with the
  # run's as an equal.
  set -m
  chrt --idle 0 "$here/tools/build.sh" werror >"$werror_log" 2>&1 &
  werror_pid=$!
  set +m
  trap 'kill -- "-$werror_pid" 2>/dev/null || true' EXIT
  trap 'exit 130' INT TERM HUP
fi
"$here/tools/build.sh" asan
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

if [[ $# -eq 0 ]]; then
  "$here/tools/build.sh" fuzz
  ctest --test-dir "$here/build/fuzz" --output-on-failure -R _fuzz
fi

(cd "$here/build/asan" && ctest --output-on-failure -j "$(nproc)" "$@")

if [[ -n "$werror_pid" ]]; then
  echo "Waiting for the g++ -Werror build (build/werror) ..."
  status=0
  wait "$werror_pid" || status=$?
  trap - EXIT
  if [[ $status -ne 0 ]]; then
    cat "$werror_log"
    echo "The g++ -Werror build failed (exit status $status): see above." >&2
    exit 1
  fi
  echo "The g++ -Werror build (build/werror) printed no warning."
fi
