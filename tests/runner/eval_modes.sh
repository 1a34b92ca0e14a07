#!/bin/sh
# Runs every transcript with user functions interpreted and again with every
# user function compiled at its first call, and compares what the command
# line received for every input: the two must be identical. Inputs whose
# output differs between two interpreted runs (clocks, timings) are left out.
# usage: eval_modes.sh RUNNER TRANSCRIPT...
set -u
runner=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/ravn-eval-modes-XXXXXX") || exit 2
trap 'rm -rf "$dir"' EXIT
for run in interpreted interpreted-again compiled; do
    case $run in compiled) mode=compile ;; *) mode=interpret ;; esac
    RAVN_EVAL=$mode "$runner" --record "$dir/$run" "$@" >"$dir/$run.log"
done
[ -s "$dir/interpreted" ] || { echo "no output recorded"; cat "$dir/interpreted.log"; exit 1; }

# One line per input: its header, then its output lines joined.
blocks() {
    awk '/^== /{ if (h != "") print h "\t" o; h = $0; o = ""; next } { o = o "\x1f" $0 } END { if (h != "") print h "\t" o }' "$1"
}
blocks "$dir/interpreted" >"$dir/a"
blocks "$dir/interpreted-again" >"$dir/b"
blocks "$dir/compiled" >"$dir/c"
# The headers of inputs that are not reproducible.
awk -F '\t' 'NR == FNR { seen[$1] = $2; next } seen[$1] != $2 { print $1 }' "$dir/a" "$dir/b" >"$dir/unstable"
for f in a c; do
    awk -F '\t' 'NR == FNR { skip[$0] = 1; next } !($1 in skip)' "$dir/unstable" "$dir/$f" | tr '\037' '\n' >"$dir/$f.kept"
done
if diff -u "$dir/a.kept" "$dir/c.kept"; then
    echo "$(grep -c '^== ' "$dir/c.kept") inputs: the same output interpreted and compiled" \
         "($(wc -l <"$dir/unstable") not reproducible, left out)"
else
    echo "the outputs differ (- interpreted, + compiled)"
    exit 1
fi
