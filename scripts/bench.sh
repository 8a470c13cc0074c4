#!/usr/bin/env bash
# Runs every benchmark of the release build, then every comparison script of bench/<area>/.
set -euo pipefail
build=${1:-build/release}
root=$(cd "$(dirname "$0")/.." && pwd)
for b in "$build"/bench/bench_*; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b")"
  "$b"
done
for s in "$root"/bench/*/*.sh; do
  [[ -f "$s" ]] || continue
  echo "== ${s#"$root"/}"
  bash "$s" "$build"
done
