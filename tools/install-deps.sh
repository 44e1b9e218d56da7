#!/usr/bin/env bash
# Installs what building, running and testing the instrument software needs on a
# Debian machine. Idempotent: quiet and quick when everything is already there.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev libarchive-dev
  # the front panel's GUI kit: FreeType reads the bitmap fonts it is built with
  libfreetype-dev xfonts-base xfonts-terminus
  # the PNG pictures of the simulated LCD and of the PC control's panel
  libpng-dev
  # VXI-11 server: rpcgen and libtirpc to build, rpcbind (the portmapper) to run
  libtirpc-dev rpcsvc-proto rpcbind
  # web pages: libfcgi to build; lighttpd, spawn-fcgi and cgi-fcgi to run; Chromium and
  # its DevTools client, and xmllint, for the tests
  libfcgi-dev lighttpd spawn-fcgi libfcgi-bin chromium python3-websocket libxml2-utils
  # fuzzing and sanitizer runtimes
  clang libclang-rt-dev
  # end-to-end test clients
  python3 python3-pyvisa-py python3-numpy python3-scipy
  lxi-tools netcat-openbsd curl procps
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
