#!/usr/bin/env bash
# The instrument with its services: arbmain, the VXI-11 server rpcserver (after a
# portmapper) and the web pages (webresponder behind lighttpd, once built).
#   tools/run-all.sh [--root DIR] [--scpi-port N] [--no-boot-wait]
# ARB_BUILD_DIR=DIR uses the programs of an existing build and skips install and build.
# Ctrl-C or SIGTERM stops everything it started, by process id.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

root="$here/build/release/state"
scpi_port=5025
arb_args=()
while (($#)); do
  case "$1" in
    --root) root=$2; shift 2 ;;
    --scpi-port) scpi_port=$2; shift 2 ;;
    --no-boot-wait) arb_args+=(--no-boot-wait); shift ;;
    -h|--help) sed -n '2,6p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

if [[ -n "${ARB_BUILD_DIR:-}" ]]; then
  build=$ARB_BUILD_DIR
else
  "$here/tools/install-deps.sh"
  "$here/tools/build.sh" release
  build="$here/build/release"
fi
mkdir -p "$root"
root=$(cd "$root" && pwd)

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi

pids=()
stop_all() {
  trap - INT TERM EXIT
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null || true
  done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    wait "${pids[i]}" 2>/dev/null || true
  done
}
trap 'stop_all; exit 0' INT TERM
trap stop_all EXIT

wait_tcp() {  # port, seconds
  local deadline=$((SECONDS + $2))
  while ((SECONDS < deadline)); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "port $1 does not answer" >&2
  return 1
}

"$build/firmware/main/arbmain" --root "$root" --scpi-port "$scpi_port" "${arb_args[@]}" &
pids+=($!)
wait_tcp "$scpi_port" 60

if ! rpcinfo -p 127.0.0.1 >/dev/null 2>&1; then
  "${sudo_cmd[@]}" rpcbind -f -w &
  pids+=($!)
  for _ in $(seq 50); do rpcinfo -p 127.0.0.1 >/dev/null 2>&1 && break; sleep 0.1; done
fi

"$build/services/rpcserver/rpcserver" --root "$root" --scpi-port "$scpi_port" &
pids+=($!)
for _ in $(seq 100); do
  rpcinfo -p 127.0.0.1 2>/dev/null | grep -q '395183' && break
  sleep 0.1
done

echo "SCPI: 127.0.0.1 port $scpi_port"
echo "VXI-11: TCPIP0::127.0.0.1::INSTR"
wait "${pids[0]}"
