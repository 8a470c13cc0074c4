#!/usr/bin/env bash
# Mixing 16 looping sources at 48 kHz: the host's AudioSource (bench_audio) against SDL2_mixer called
# directly (bench_audio_peer), whole process against whole process, alternated five times; the CPU
# share of one core each and the ratio of the medians.
set -euo pipefail
build=${1:-build/release}
seconds=${SECONDS_EACH:-3}
host=() peer=()
for _ in 1 2 3 4 5; do
  host+=("$("$build"/bench/bench_audio "$seconds" | sed -E 's/.*, ([0-9.]+)% of one core.*/\1/')")
  peer+=("$("$build"/bench/bench_audio_peer "$seconds" | sed -E 's/.*, ([0-9.]+)% of one core.*/\1/')")
done
median() { printf '%s\n' "$@" | sort -g | sed -n 3p; }
h=$(median "${host[@]}") p=$(median "${peer[@]}")
echo "mixing 16 sources: host ${h}% of one core, SDL2_mixer alone ${p}% (medians of 5; runs: host ${host[*]}, peer ${peer[*]})"
awk -v h="$h" -v p="$p" 'BEGIN { if (p > 0) printf "ratio host/peer: %.2f\n", h / p }'
