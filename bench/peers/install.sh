#!/usr/bin/env bash
# Installs the peer interpreters of the benchmark suite from Debian's packages,
# asking dpkg first and calling apt-get only for what is missing. The peers are
# run as programs by the harness, never linked.
set -uo pipefail
pkgs=(newlisp picolisp guile-3.0 emacs-nox lua5.4 python3 time)
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "bench: installing peers: ${missing[*]}"
SUDO=""
if [ "$(id -u)" != 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo -n"; else
    echo "bench: not root and no sudo; peers not installed" >&2; exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq </dev/null || { echo "bench: apt-get update failed" >&2; exit 1; }
# One package at a time would be slower; try them together, then one by one so
# that a package missing from the archive does not keep the others out.
if ! $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null; then
  rc=0
  for p in "${missing[@]}"; do
    $SUDO apt-get install -y -qq --no-install-recommends "$p" </dev/null || { echo "bench: could not install $p" >&2; rc=1; }
  done
  exit $rc
fi
