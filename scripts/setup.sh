#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, asking dpkg first
# and calling apt-get only for what is missing.
set -euo pipefail
pkgs=(g++ cmake ninja-build make pkg-config libgtest-dev libedit-dev zlib1g-dev clang libclang-rt-14-dev python3 python3-ezdxf python3-distributed time)
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq </dev/null
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
