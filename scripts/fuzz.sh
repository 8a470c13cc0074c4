#!/usr/bin/env bash
# Builds every libFuzzer target with clang in build/fuzz, writes their seeds, and runs them.
#   scripts/fuzz.sh smoke [SECONDS]         each target for SECONDS (default 2) on its seeds, all at
#                                           once; part of `make test`, so a broken target fails it
#   scripts/fuzz.sh run SECONDS [NAME...]   long runs, all at once; corpora grow in build/fuzz/corpus
# Findings (crashing inputs) land in build/fuzz/findings/; JOBS limits the build's parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-smoke}
build=build/fuzz
jobs=${JOBS:-$(nproc)}

case "$mode" in
  smoke) seconds=${2:-2}; shift $(( $# > 1 ? 2 : $# )) ;;
  run) seconds=${2:?"usage: scripts/fuzz.sh run SECONDS [NAME...]"}; shift 2 ;;
  *) echo "usage: scripts/fuzz.sh smoke [SECONDS] | run SECONDS [NAME...]" >&2; exit 2 ;;
esac

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is missing; run 'make deps' (scripts/packages.txt lists clang)" >&2
  exit 1
fi
if [[ ! -f $build/CMakeCache.txt ]]; then
  CC=clang CXX=clang++ cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHOLDFASTS_FUZZ=ON -DHOLDFASTS_TESTS=OFF -DHOLDFASTS_BENCH=OFF > /dev/null
fi
mkdir -p $build/logs
if ! cmake --build $build --target fuzz_targets --parallel "$jobs" > $build/logs/build.log 2>&1; then
  grep -v '^\[' $build/logs/build.log | tail -n 40 >&2
  echo "fuzz: the fuzz targets do not build (clang, $build)" >&2
  exit 1
fi

rm -rf $build/seeds
$build/fuzz/fuzz_seeds $build/seeds

names=("$@")
[[ ${#names[@]} -gt 0 ]] || mapfile -t names < $build/fuzz/targets.txt

mkdir -p $build/findings $build/logs/$mode
pids=()
for name in "${names[@]}"; do
  if [[ ! -d $build/seeds/$name ]]; then
    echo "fuzz: fuzz_seeds writes no seeds for $name" >&2
    exit 1
  fi
  if [[ $mode == smoke ]]; then
    corpus=$build/smoke/$name
    rm -rf "$corpus"
  else
    corpus=$build/corpus/$name
  fi
  mkdir -p "$corpus"
  exe=$build/fuzz/fuzz_$name
  if [[ $mode == run ]]; then
    # A copy, so that rebuilding during a long run does not replace the running program.
    mkdir -p $build/run
    cp "$exe" $build/run/
    exe=$build/run/fuzz_$name
  fi
  # New inputs go to the first folder; the seeds are only read.
  "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=$build/findings/$name- "$corpus" $build/seeds/$name > $build/logs/$mode/$name.log 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' $build/logs/$mode/$name.log | grep -o '[0-9]*$' || echo '?')
    echo "fuzz: $name: $runs executions in ${seconds}s, no finding"
  else
    failed=1
    echo "fuzz: $name FAILED; the input is in $build/findings/, the log in $build/logs/$mode/$name.log:" >&2
    tail -n 30 $build/logs/$mode/$name.log >&2
  fi
done
exit $failed
