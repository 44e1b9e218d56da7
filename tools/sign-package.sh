#!/usr/bin/env bash
# Builds a signed update package from a payload (the gzip tar of a firmware or FPGA
# update) with the openssl command line:
#
#   payload | DER signature | trailer (24 bytes)
#   trailer: "KEPKGSG1", kind (uint32 LE), payload length (uint64 LE), signature length (uint32 LE)
#
# The signature is ECDSA P-256 / SHA-256 over the payload followed by the first 20 bytes
# of the trailer. KIND is 1 (firmware) or 2 (FPGA images).
#
# Usage: tools/sign-package.sh KEY.pem KIND PAYLOAD OUT
set -euo pipefail

if [[ $# -ne 4 ]]; then
  echo "usage: $0 KEY.pem KIND PAYLOAD OUT" >&2
  exit 2
fi
key=$1 kind=$2 payload=$3 out=$4
case "$kind" in
  1|2) ;;
  *) echo "KIND must be 1 (firmware) or 2 (FPGA images)" >&2; exit 2 ;;
esac
[[ -f "$payload" ]] || { echo "no payload file: $payload" >&2; exit 2; }

# Little-endian bytes of a number as printf escapes: le VALUE BYTES.
le() {
  local value=$1 bytes=$2 i text=""
  for ((i = 0; i < bytes; i++)); do
    text+=$(printf '\\x%02x' $(( (value >> (8 * i)) & 0xff )))
  done
  printf '%s' "$text"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
length=$(stat -c %s "$payload")
{ printf 'KEPKGSG1'; printf "$(le "$kind" 4)"; printf "$(le "$length" 8)"; } > "$work/head"
cat "$payload" "$work/head" | openssl dgst -sha256 -sign "$key" -out "$work/sig"
siglen=$(stat -c %s "$work/sig")
cat "$payload" "$work/sig" "$work/head" > "$work/package"
printf "$(le "$siglen" 4)" >> "$work/package"
mv "$work/package" "$out"
