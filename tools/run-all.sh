#!/usr/bin/env bash
# The instrument with its services: arbmain, the VXI-11 server rpcserver (after a
# portmapper) and the web pages (webresponder started by spawn-fcgi behind lighttpd).
#   tools/run-all.sh [--root DIR] [--scpi-port N] [--http-port N] [--no-boot-wait]
# ARB_BUILD_DIR=DIR uses the programs of an existing build and skips install and build.
# Ctrl-C or SIGTERM stops everything it started, by process id.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

root="$here/build/release/state"
scpi_port=5025
http_port=8080
arb_args=()
while (($#)); do
  case "$1" in
    --root) root=$2; shift 2 ;;
    --scpi-port) scpi_port=$2; shift 2 ;;
    --http-port) http_port=$2; shift 2 ;;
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
tmp=$(mktemp -d)
stop_all() {
  trap - INT TERM EXIT
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null || true
  done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$tmp"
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

# The web pages: one responder process (requests one at a time), lighttpd in front.
site="$here/services/webresponder/site"
mkdir -p "$root/opt/kavor"
spawn-fcgi -n -s "$tmp/webresponder.sock" -d "$root/opt/kavor" -- \
  "$build/services/webresponder/webresponder" --root "$root" --scpi-port "$scpi_port" >/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -S "$tmp/webresponder.sock" ]] && break; sleep 0.05; done
cat > "$tmp/lighttpd.conf" <<CONF
server.document-root = "$site"
server.bind = "127.0.0.1"
server.port = $http_port
server.errorlog = "$tmp/lighttpd-error.log"
server.modules = ("mod_fastcgi")
index-file.names = ("index.html")
mimetype.assign = (".html" => "text/html", ".htm" => "text/html", ".css" => "text/css",
                   ".gif" => "image/gif", ".jpg" => "image/jpeg", ".png" => "image/png")
fastcgi.server = (".fcgi" => (("socket" => "$tmp/webresponder.sock", "check-local" => "disable")))
CONF
lighttpd -D -f "$tmp/lighttpd.conf" &
pids+=($!)
wait_tcp "$http_port" 20

echo "SCPI: 127.0.0.1 port $scpi_port"
echo "VXI-11: TCPIP0::127.0.0.1::INSTR"
echo "web pages: http://127.0.0.1:$http_port/"
wait "${pids[0]}"
