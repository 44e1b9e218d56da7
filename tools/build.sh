#!/usr/bin/env bash
# Configures and builds one configuration: release (default), asan or debug.
# Usage: tools/build.sh [release|asan|debug] [extra cmake -D options...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
config=${1:-release}
shift || true

case "$config" in
  release) cmake_args=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)    cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DARB_SANITIZE=ON) ;;
  debug)   cmake_args=(-DCMAKE_BUILD_TYPE=Debug) ;;
  *) echo "unknown configuration: $config" >&2; exit 2 ;;
esac
if [[ -n "${CI:-}" ]]; then cmake_args+=(-DARB_WERROR=ON); fi

build_dir="$here/build/$config"
cmake -S "$here" -B "$build_dir" -G Ninja "${cmake_args[@]}" "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
