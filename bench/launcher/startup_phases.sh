#!/usr/bin/env bash
# The real `holdfasts` process from its start to the scene "LogInScene", on a later run with nothing to
# patch and 1,000 bundles in the MD5 list, against `holdfasts-server --static` on a free loopback port.
#
# The sample game in content/ plus 995 small top-level files (each its own bundle) is built with
# `holdfasts-content` (config, ui, ui/login, gamescripts, assetsmap_bytes and the 995: 1,000 bundle
# lines) and published; a first run installs it; then seven later runs are timed. The runner's log
# lines on standard error are stamped as they arrive (the log itself has no time stamps), which splits
# each run into preparation (process start to "Download Version file", the engine's and the Lua
# environment's start-up included), the version check (to the local version name, logged just before
# the check reports), the preload (to the entry module's "HotfixMain.Stop" of the hand-over's restart)
# and the hand-over (to "Scene loaded: LogInScene"). bench_launcher measures the same in-process.
# Last, when /dev/shm is a tmpfs, bench_launcher's uncapped patch runs once more with its writable
# folder there: each downloaded file's flush to disk (the same on both sides of the comparison, and
# noisy on a busy disk) drops out, leaving the launcher's own cost per file.
# $1 is the build folder (release).
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/release_programs.sh"
release_programs "$build" startup_phases.sh
command -v python3 > /dev/null || { echo "startup_phases.sh: python3 is needed to stamp the log lines" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/holdfasts-bench-launcher-XXXXXX")
server_pid=""
source "$root/scripts/thousand_bundles.sh"
trap bench_cleanup EXIT

# Content: the sample game and 995 top-level files of 200 bytes.
publish_thousand_bundles "$tool" "$serverexe" "$root" "$work"
bundles=$(grep -c '\.assetbundle|' "$work/pkg/AssetBundles/MD5File.bytes")

args=(--package "$work/pkg" --data "$work/data" --server "$base" --scene Launch --until-scene LogInScene --timeout 120)
# First run: unpacks the 1,000 bundles into the writable folder.
"$host" "${args[@]}" --quiet > /dev/null || { echo "startup_phases.sh: the first run failed" >&2; exit 1; }

python3 - "$work/pkg/AssetBundles/version.txt" "$bundles" "$host" "${args[@]}" << 'PY'
import hashlib, statistics, subprocess, sys, time

version_file, bundles, argv = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
local_name = hashlib.md5(open(version_file, "rb").read()).hexdigest() + "!version.txt"
marks = {"lua": "[info] Init Lua Assetbundle True", "check": "[info] Download Version file", "preload": "[info] " + local_name,
         "handover": "[info] HotfixMain.Stop", "end": "[info] Scene loaded: LogInScene"}

def run():
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seen = {}
    for raw in proc.stderr:
        now = time.perf_counter()
        line = raw.decode("utf-8", "replace").rstrip("\n")
        for key, text in marks.items():
            if line == text:
                seen[key] = now  # the last one: the version name is logged twice in a row
    code = proc.wait()
    exit_time = time.perf_counter()
    missing = [k for k in marks if k not in seen]
    if code != 0 or missing:
        sys.exit(f"startup_phases.sh: a later run failed (exit {code}, no {missing})")
    return {"lua": seen["lua"] - start, "prep": seen["check"] - start, "check": seen["preload"] - seen["check"],
            "preload": seen["handover"] - seen["preload"], "handover": seen["end"] - seen["handover"],
            "total": seen["end"] - start, "exit": exit_time - start}

run()  # warm-up
runs = [run() for _ in range(7)]
med = {k: statistics.median(r[k] for r in runs) * 1000 for k in runs[0]}
print(f"holdfasts process, later run with nothing to patch, {bundles} bundles in the MD5 list (median of 7 runs)")
print(f"  process start -> LogInScene   {med['total']:8.1f} ms   (process exit {med['exit']:.1f} ms)")
for key, name in (("prep", "preparation"), ("check", "version check"), ("preload", "preload"), ("handover", "hand-over")):
    print(f"  {name:28s} {med[key]:8.1f} ms  {100 * med[key] / med['total']:5.1f}%")
    if key == "prep":
        print(f"    of which to the launcher's first resume (\"Init Lua Assetbundle\") {med['lua']:.1f} ms")
PY

bench="$build/bench/bench_launcher"
if [[ -x "$bench" && -d /dev/shm && -w /dev/shm ]]; then
  echo "bench_launcher patch with the writable folder on tmpfs (/dev/shm):"
  TMPDIR=/dev/shm "$bench" patch --fps 0 --runs 5
fi
