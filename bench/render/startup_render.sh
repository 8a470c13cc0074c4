#!/usr/bin/env bash
# What the renderer adds to a warm start of the real `holdfasts` process: process start to the log line
# "Scene loaded: LogInScene", on a later run with nothing to patch and 1,000 bundles in the MD5 list,
# against `holdfasts-server --static` on a free loopback port; --render on (the default: the headless
# context made when first needed, the screen drawn when its pixels are read) against --render off (no renderer),
# runs interleaved, seven of each after one warm-up. The writable folder is on the disk of TMPDIR
# (default /tmp) and, when /dev/shm is a tmpfs, on it too.
# $1 is the build folder (release).
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/release_programs.sh"
release_programs "$build" startup_render.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/holdfasts-bench-render-XXXXXX")
shm=""
server_pid=""
source "$root/scripts/thousand_bundles.sh"
trap bench_cleanup EXIT

# The sample game and 995 top-level files of 200 bytes: 1,000 bundle lines.
publish_thousand_bundles "$tool" "$serverexe" "$root" "$work"

measure() {
  local data=$1 where=$2
  local args=(--package "$work/pkg" --data "$data" --server "$base" --scene Launch --until-scene LogInScene --timeout 120)
  "$host" "${args[@]}" --quiet > /dev/null  # first run: unpacks the 1,000 bundles
  python3 - "$where" "$host" "${args[@]}" << 'PY'
import statistics, subprocess, sys, time
where, argv = sys.argv[1], sys.argv[2:]
def run(render):
    start = time.perf_counter()
    proc = subprocess.Popen(argv + ["--render", render], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    login = None
    for raw in proc.stderr:
        if raw.rstrip(b"\n") == b"[info] Scene loaded: LogInScene":
            login = time.perf_counter() - start
    proc.wait()
    if login is None or proc.returncode != 0:
        sys.exit("startup_render.sh: a run did not reach the login scene")
    return login * 1000
run("on"); run("off")
on, off = [], []
for _ in range(7):
    on.append(run("on"))
    off.append(run("off"))
m_on, m_off = statistics.median(on), statistics.median(off)
print(f"{where}: to the login scene, median of 7: --render off {m_off:.1f} ms, --render on {m_on:.1f} ms, "
      f"the renderer adds {m_on - m_off:+.1f} ms ({m_on / m_off:.3f}x)")
PY
}
measure "$work/data" "disk (${TMPDIR:-/tmp})"
if [[ "$(stat -f -c %T /dev/shm 2> /dev/null || true)" == "tmpfs" ]]; then
  shm=$(mktemp -d /dev/shm/holdfasts-bench-render-XXXXXX)
  measure "$shm/data" "tmpfs (/dev/shm)"
fi
