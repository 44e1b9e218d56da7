#!/usr/bin/env bash
# Configures and builds one configuration: release (default), asan or debug.
# Usage: tools/build.sh [release|asan|debug|fuzz|tsan|werror] [--target NAME]... [extra cmake -D options...]
# --target builds only the named targets (and what they need) instead of everything.
# asan: clang with AddressSanitizer and UndefinedBehaviorSanitizer, everything. clang compiles
# the sanitizer checks in half the time g++ takes (a test batch: 7 s instead of 14 s).
# fuzz: clang with AddressSanitizer, builds the libFuzzer targets only.
# werror: g++ Release with warnings as errors, everything the release configuration builds
# (programs, tests, benchmarks) in build/werror. The sanitizer builds use clang; this keeps
# the g++ Release build free of warnings (g++ warns about other things, several of them
# found only by its optimiser). tools/test.sh runs it.
# tsan: ThreadSanitizer; builds the PC control's unit tests (the control draws on one
# thread while another copies its LCD; the link's manager runs a startup and a worker
# thread beside the window thread) and runs them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
config=${1:-release}
targets=()
runs=()
shift || true

case "$config" in
  release) cmake_args=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)    cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DARB_SANITIZE=ON -DARB_WERROR=ON
                       -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  debug)   cmake_args=(-DCMAKE_BUILD_TYPE=Debug) ;;
  fuzz)    cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DARB_SANITIZE=ON -DARB_WERROR=ON -DARB_BUILD_BENCHMARKS=OFF -DARB_FUZZ=ON
                       -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
           targets=(--target arb_scpi_fuzz --target arb_exec_fuzz --target arb_session_fuzz --target arb_udp_fuzz) ;;
  werror)  cmake_args=(-DCMAKE_BUILD_TYPE=Release -DARB_WERROR=ON
                       -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++) ;;
  tsan)    cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DARB_TSAN=ON -DARB_WERROR=ON -DARB_BUILD_BENCHMARKS=OFF)
           runs=(pc/control/arb_pc_control_tests pc/control/arb_pc_control_lcd_tests pc/control/arb_pc_control_panel_tests
                 pc/control/arb_pc_control_manager_tests)
           for r in "${runs[@]}"; do targets+=(--target "$(basename "$r")"); done ;;
  *) echo "unknown configuration: $config" >&2; exit 2 ;;
esac
while [[ $# -gt 0 ]]; do
  if [[ "$1" == --target ]]; then
    [[ $# -ge 2 ]] || { echo "--target needs a name" >&2; exit 2; }
    targets+=(--target "$2")
    shift 2
  else
    cmake_args+=("$1")
    shift
  fi
done

build_dir="$here/build/$config"
# A build folder configured with another compiler (an older checkout's asan folder was g++)
# starts again from an empty cache: CMake keeps the compiler of its first configuration.
cache="$build_dir/CMakeCache.txt"
for arg in "${cmake_args[@]}"; do
  if [[ "$arg" == -DCMAKE_CXX_COMPILER=* && -f "$cache" ]]; then
    want=$(command -v "${arg#-DCMAKE_CXX_COMPILER=}" || true)
    have=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
    if [[ -n "$want" && "$have" != "$want" ]]; then
      rm -rf "$cache" "$build_dir/CMakeFiles"
    fi
  fi
done
cmake -S "$here" -B "$build_dir" -G Ninja "${cmake_args[@]}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
for r in "${runs[@]}"; do
  TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" "$build_dir/$r"
done
