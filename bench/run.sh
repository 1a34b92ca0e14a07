#!/usr/bin/env bash
# Runs the benchmark suite (`make bench`): installs the peer interpreters when
# missing, then hands over to the driver, which measures and writes
# bench/RESULTS.md. `--quick` is the smoke check of `make test`: every
# benchmark once per implementation at a small size, without installing
# peers (add --install to install them too); it fails only when the console's
# answer is wrong. Other options go to the driver (see driver.py --help).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

quick=0
install=1
args=()
for a in "$@"; do
  case "$a" in
    --quick) quick=1; install=0; args+=("$a") ;;
    --install) install=1 ;;
    --no-install) install=0 ;;
    *) args+=("$a") ;;
  esac
done

if [ "$install" = 1 ]; then
  log="$(mktemp)"
  if ! bash "$here/peers/install.sh" >"$log" 2>&1; then
    echo "bench: some peers could not be installed; they are reported as not available:" >&2
    tail -n 5 "$log" >&2
  fi
  rm -f "$log"
fi

py=/usr/bin/python3
[ -x "$py" ] || py=python3
exec "$py" "$here/driver.py" "${args[@]}"
