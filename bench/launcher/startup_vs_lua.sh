#!/usr/bin/env bash
# Whole-process start-up of the real `holdfasts` against the Lua interpreter's (`lua5.4 -e ''`), in
# the same run, alternated, median of 21 after a warm-up: `holdfasts --help`, and a warm start to the
# login scene (a later run with nothing to patch, 1,000 bundles in the MD5 list, against
# `holdfasts-server --static` on a free loopback port), timed from process start to exit. The
# writable folder is on the disk of TMPDIR (default /tmp) and, when /dev/shm is a tmpfs, on it too.
# Also shown: the load average over the runs, how many shared libraries the dynamic loader mapped
# for each (at process start, and opened later with dlopen together with what they pull in), its own
# start-up time (LD_DEBUG=statistics), and which libraries a warm start maps (LD_DEBUG=files).
# $1 is the build folder (release).
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/release_programs.sh"
release_programs "$build" startup_vs_lua.sh
for cmd in python3 lua5.4; do
  command -v "$cmd" > /dev/null || { echo "startup_vs_lua.sh: $cmd is needed (make deps installs it)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/holdfasts-bench-startup-XXXXXX")
shm=""
server_pid=""
source "$root/scripts/thousand_bundles.sh"
trap bench_cleanup EXIT

publish_thousand_bundles "$tool" "$serverexe" "$root" "$work"

folders=("disk (${TMPDIR:-/tmp})" "$work/data")
if [[ "$(stat -f -c %T /dev/shm 2> /dev/null || true)" == "tmpfs" ]]; then
  shm=$(mktemp -d /dev/shm/holdfasts-bench-startup-XXXXXX)
  folders+=("tmpfs (/dev/shm)" "$shm/data")
fi
for ((i = 1; i < ${#folders[@]}; i += 2)); do  # first runs: unpack the 1,000 bundles
  "$host" --package "$work/pkg" --data "${folders[i]}" --server "$base" --scene Launch --until-scene LogInScene \
    --timeout 120 --quiet > /dev/null || { echo "startup_vs_lua.sh: the first run failed" >&2; exit 1; }
done

python3 - "$host" "$work/pkg" "$base" "${folders[@]}" << 'PY'
import os, re, statistics, subprocess, sys, time

host, package, base, *folders = sys.argv[1:]
lua = ["lua5.4", "-e", ""]
def warm(data):
    return [host, "--package", package, "--data", data, "--server", base, "--scene", "Launch",
            "--until-scene", "LogInScene", "--timeout", "120", "--quiet"]

def timed(argv):
    start = time.perf_counter()
    code = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    if code != 0:
        sys.exit(f"startup_vs_lua.sh: {' '.join(argv)} exited {code}")
    return (time.perf_counter() - start) * 1000

def loader(argv):
    """The libraries mapped at process start and those mapped later (dlopen and what it pulled in),
    as the loader's own record names them, and its start-up time."""
    env = dict(os.environ, LD_DEBUG="statistics,files")
    err = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env).stderr.decode("utf-8", "replace")
    at_start, later, seen, started = [], [], set(), False
    for line in err.splitlines():
        if "calling init:" in line and not started:
            started = True  # the first initialiser runs once everything linked is mapped
        found = re.search(r"file=(\S+) \[0\];  (?:needed|dynamically loaded)", line)
        if found and found.group(1) not in seen:
            seen.add(found.group(1))
            (later if started else at_start).append(found.group(1))
    cycles = re.search(r"total startup time in dynamic loader: ([0-9,]+)", err)
    return at_start, later, cycles.group(1) if cycles else "?"

cases = [("--help", [host, "--help"])]
for i in range(0, len(folders), 2):
    cases.append((f"warm start to LogInScene, 1,000 bundles, {folders[i]}", warm(folders[i + 1])))
runs = {name: [] for name, _ in cases}
runs["lua"] = []
for name, argv in cases: timed(argv)
timed(lua)
for _ in range(21):
    for name, argv in cases:
        runs["lua"].append(timed(lua))
        runs[name].append(timed(argv))
base_ms = statistics.median(runs["lua"])
at_start, later, cycles = loader(lua)
print(f"whole process, start to exit, median of 21 alternated runs; load average "
      f"{' '.join(f'{x:.2f}' for x in os.getloadavg())} after them")
print(f"  lua5.4 -e ''  {base_ms:8.2f} ms            ({len(at_start)} shared libraries, loader {cycles} cycles)")
for name, argv in cases:
    ms = statistics.median(runs[name])
    at_start, later, cycles = loader(argv)
    print(f"  holdfasts {name}: {ms:.2f} ms  {ms / base_ms:5.2f}x lua  ({len(at_start)} shared libraries at start, "
          f"{len(later)} opened later, loader {cycles} cycles)")
at_start, later, _ = loader(warm(folders[1]))
print(f"a warm start maps at start: {' '.join(at_start)}")
print(f"and opens later: {' '.join(later) if later else 'nothing'}")
PY
