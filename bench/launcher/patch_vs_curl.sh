#!/usr/bin/env bash
# A patch of many files of 16 KiB through the real `holdfasts` process, against curl fetching the same
# files one after the other to files, in the same run, whole process against whole process (each
# timed from its start to its exit), alternated run by run:
#   1. 1,000 and 5,000 files (PATCH_FILES, default "1000 5000"), the frame loop uncapped, against
#      holdfasts-server --static, with the writable folder on the disk of TMPDIR (default /tmp) and,
#      when /dev/shm is a tmpfs, on it too;
#   2. the 1,000-file patch at --fps 60, against the uncapped run of the same folder (whole runs, and
#      their patch windows: the rest of a capped run is paced by frames, the unpacking and the preload);
#   3. every answer 50 ms late (bench/slow_cdn_server), where the patch's prefetch runs ahead
#      (PATCH_SLOW=0 leaves it out).
# The content is the sample game (content A, packaged) and the same plus N top-level files of 16 KiB
# of random bytes, each its own bundle (content B, published). Each host run starts from a fresh
# writable folder: a first run that unpacks A, patches it to B (downloads, digests, the journaled
# commit with its syncs), loads every bundle and reaches the login scene. Beside each whole-process
# time, the patch's own window (the first "Update resource count = " line to "Patch installed: ...",
# stamped as the lines arrive on standard error) shows what the rest of the run costs. curl fetches the
# same files as the host (the zstd frames the publish made, as the version record tells the host) and
# writes each one (no sync; the host makes its commit durable); it runs once over one kept connection,
# the peer of the goal, and once with four transfers at once, as many as the host's prefetch keeps.
# Each figure is the median of PATCH_ROUNDS rounds (default 5 at 1,000 files or fewer, 3 above), and
# each line ends with the load average and the data waiting to be written to disk machine-wide when it
# was measured (the machine may be shared; the host's syncs wait behind other programs' writing).
# $1 is the build folder (release).
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
slow="$build/bench/slow_cdn_server"
source "$root/scripts/release_programs.sh"
release_programs "$build" patch_vs_curl.sh "$slow"
[[ ${PATCH_ROUNDS:-1} =~ ^[1-9][0-9]*$ ]] || { echo "patch_vs_curl.sh: PATCH_ROUNDS must be a number of rounds (got $PATCH_ROUNDS)" >&2; exit 1; }
for cmd in python3 curl; do
  command -v "$cmd" > /dev/null || { echo "patch_vs_curl.sh: $cmd is needed" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/holdfasts-bench-patch-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; wait "$pid" 2> /dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

start_server() {  # name, command...: starts a server that writes its port to $work/<name>.port
  local name=$1
  shift
  "$@" > "$work/$name.log" 2>&1 &
  pids+=($!)
  for ((i = 0; i < 200; i++)); do [[ -s "$work/$name.port" ]] && break; sleep 0.05; done
  [[ -s "$work/$name.port" ]] || { echo "patch_vs_curl.sh: $name did not start" >&2; cat "$work/$name.log" >&2; exit 1; }
}

sizes=${PATCH_FILES:-1000 5000}
cp -r "$root/content" "$work/a"
for n in $sizes 1000; do
  [[ -d "$work/b$n" ]] && continue
  cp -r "$root/content" "$work/b$n"
  python3 - "$work/b$n" "$n" << 'PY'
import os, sys
for i in range(int(sys.argv[2])):
    with open(os.path.join(sys.argv[1], f"f{i:05d}.bin"), "wb") as f:
        f.write(os.urandom(16 * 1024))
PY
done

# CDN trees: one per patch size served at once by holdfasts-server, one served 50 ms late.
mkdir -p "$work/cdn-slow"
"$tool" build "$work/a" "$work/pkg" --version 1.0.0 > /dev/null
for n in $sizes; do
  mkdir -p "$work/cdn-$n"
  start_server "fast$n" "$serverexe" --cdn "$work/cdn-$n" --static --listen 127.0.0.1:0 --port-file "$work/fast$n.port"
  "$tool" build "$work/b$n" "$work/out-$n" --version 1.0.1 --ab-url "http://127.0.0.1:$(cat "$work/fast$n.port")" > /dev/null
  "$tool" publish "$work/out-$n" "$work/cdn-$n" --platform Android > /dev/null
done
start_server slow "$slow" "$work/cdn-slow" --delay-ms 50 --port-file "$work/slow.port"
slowbase="http://127.0.0.1:$(cat "$work/slow.port")"
"$tool" build "$work/b1000" "$work/out-slow" --version 1.0.1 --ab-url "$slowbase" > /dev/null
"$tool" publish "$work/out-slow" "$work/cdn-slow" --platform Android > /dev/null
# The slow tree's endpoint is answered at once by a second holdfasts-server.
start_server endpoint "$serverexe" --cdn "$work/cdn-slow" --listen 127.0.0.1:0 --port-file "$work/endpoint.port"
slowendpoint="http://127.0.0.1:$(cat "$work/endpoint.port")"

python3 - "$work" "$host" "$slowendpoint" "$slowbase" "$sizes" << 'PY'
import os, shutil, statistics, subprocess, sys, time

work, host, slow_endpoint, slow_cdn, sizes = sys.argv[1:6]
sizes = [int(n) for n in sizes.split()]

def patch_files(out, cdn):
    """The CDN names the host fetches: the zstd frame of each changed file where the publish made one
    (the version record then says so), else the file itself."""
    a = {l.split("|")[0]: l.split("|")[1] for l in open(f"{work}/pkg/AssetBundles/MD5File.bytes") if "|" in l}
    files = []
    for line in open(f"{out}/AssetBundles/MD5File.bytes"):
        name, md5 = line.split("|")[:2]
        if a.get(name) != md5:
            folder, _, base = name.rpartition("/")
            remote = (folder + "/" if folder else "") + md5 + "!" + base
            if os.path.exists(f"{cdn}/AssetBundles/Android/{remote}.zst"):
                remote += ".zst"
            files.append((remote, name))
    return files

def run_host(data, server, extra=()):
    """Whole process, start to exit; and the patch's own window from the log lines."""
    shutil.rmtree(data, ignore_errors=True)
    argv = [host, "--package", f"{work}/pkg", "--data", data, "--server", server, "--scene", "Launch",
            "--until-scene", "LogInScene", "--timeout", "600", "--answer", "ok", *extra]
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    begin = end = None
    for raw in proc.stderr:
        if raw.startswith(b"[info] Update resource count = ") and begin is None:
            begin = time.perf_counter()
        elif raw.startswith(b"[info] Patch installed: "):
            end = time.perf_counter()
    code = proc.wait()
    whole = time.perf_counter() - start
    if code != 0 or begin is None or end is None:
        sys.exit(f"patch_vs_curl.sh: the runner failed (exit {code}, patch seen: {begin is not None}, installed: {end is not None})")
    return whole, end - begin

def run_curl(base, files, folder, connections=1):
    """One file after the other over one kept connection, or `connections` transfers at once."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    config = f"{folder}.curl"
    with open(config, "w") as f:
        for i, (remote, _) in enumerate(files):
            f.write(f'url = "{base}/AssetBundles/Android/{remote}"\noutput = "{folder}/{i}"\n')
    parallel = ["--parallel", "--parallel-max", str(connections)] if connections > 1 else []
    start = time.perf_counter()
    subprocess.run(["curl", "-s", "-f", *parallel, "--config", config], check=True, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start

def compare(label, base, files, data, curl_folder, runs, extra=()):
    """Alternated runs of curl (one connection, then four at once as the host's prefetch uses) and
    the host; medians."""
    curl, curl4, host_whole, host_patch = [], [], [], []
    for _ in range(runs):
        curl.append(run_curl(base, files, curl_folder))
        curl4.append(run_curl(base, files, curl_folder, 4))
        whole, patch = run_host(data, base, extra)
        host_whole.append(whole)
        host_patch.append(patch)
    c, c4, w, p = (statistics.median(x) for x in (curl, curl4, host_whole, host_patch))
    print(f"  {label}: curl {c * 1000:8.1f} ms, holdfasts {w * 1000:8.1f} ms  {w / c:5.2f}x curl"
          f"   (its patch window {p * 1000:.1f} ms; curl with 4 connections {c4 * 1000:.1f} ms, {w / c4:.2f}x;"
          f" {load()})", flush=True)
    return c, w

# The disk runs write inside this run's own folder (on the disk of TMPDIR), never to fixed names beside
# it, which two runs at once would share and each run's clean-up would remove.
places = [("disk", f"{work}/disk")]
if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) and \
        subprocess.run(["stat", "-f", "-c", "%T", "/dev/shm"], capture_output=True, text=True).stdout.strip() == "tmpfs":
    places.append(("tmpfs", f"/dev/shm/holdfasts-bench-patch-{os.getpid()}"))
def load():
    """The load average, and the data of every program still waiting to be written to disk (the
    host's syncs queue behind it, curl's unsynced writes do not)."""
    text = "load average " + " ".join(f"{x:.1f}" for x in os.getloadavg())
    try:
        dirty = next(int(l.split()[1]) for l in open("/proc/meminfo") if l.startswith("Dirty:"))
        text += f", {dirty // 1024} MiB unwritten"
    except (OSError, StopIteration, ValueError):
        pass
    return text
print(f"whole process, start to exit, medians of alternated runs; curl one file after the other ({load()})")
rounds = int(os.environ.get("PATCH_ROUNDS", "0"))
results = {}
try:
    for where, tmp in places:
        os.makedirs(tmp, exist_ok=True)
        for n in sizes:
            base = "http://127.0.0.1:" + open(f"{work}/fast{n}.port").read().strip()
            files = patch_files(f"{work}/out-{n}", f"{work}/cdn-{n}")
            results[(where, n)] = compare(f"{n:5d} files of 16 KiB, {where} ({tmp})", base, files,
                                          f"{tmp}/data", f"{tmp}/curl", rounds or (5 if n <= 1000 else 3))
        if len(sizes) > 1:
            (c1, w1), (c2, w2) = results[(where, sizes[0])], results[(where, sizes[-1])]
            extra = sizes[-1] - sizes[0]
            print(f"    per extra file on {where}: curl {(c2 - c1) / extra * 1000:.3f} ms, holdfasts {(w2 - w1) / extra * 1000:.3f} ms")
    # The frame cap, against the uncapped run, alternated.
    n = sizes[0]
    base = "http://127.0.0.1:" + open(f"{work}/fast{n}.port").read().strip()
    uncapped, capped = [], []
    for _ in range(rounds or 5):
        uncapped.append(run_host(f"{places[0][1]}/data", base))
        capped.append(run_host(f"{places[0][1]}/data", base, ["--fps", "60"]))
    (u, up), (c, cp) = ((statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs))
                        for runs in (uncapped, capped))
    print(f"  {n} files at --fps 60: {c * 1000:.1f} ms against {u * 1000:.1f} ms uncapped   {c / u:5.2f}x uncapped"
          f"   (the patch windows {cp * 1000:.1f} and {up * 1000:.1f} ms, {cp / up:.2f}x; {load()})")
finally:
    for where, tmp in places[1:]:
        shutil.rmtree(tmp, ignore_errors=True)
    for where, tmp in places:
        for leftover in (f"{tmp}/curl", f"{tmp}/data"):
            shutil.rmtree(leftover, ignore_errors=True)
        if os.path.exists(f"{tmp}/curl.curl"): os.remove(f"{tmp}/curl.curl")
if os.environ.get("PATCH_SLOW", "1") == "0":
    sys.exit(0)
slow_files = patch_files(f"{work}/out-slow", f"{work}/cdn-slow")
curl_slow = run_curl(slow_cdn, slow_files, f"{work}/curl-slow")
host_slow = run_host(f"{work}/data", slow_endpoint)[0]
print(f"every answer 50 ms late, 1,000 files: curl one after the other {curl_slow:.2f} s, holdfasts with its prefetch"
      f" {host_slow:.2f} s   {host_slow / curl_slow:5.2f}x curl")
PY
