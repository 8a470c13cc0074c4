#!/usr/bin/env bash
# A patch of 1,000 files of 16 KiB through the real `holdfasts` process, against curl fetching the same
# files one after the other to disk, in the same run:
#   1. the frame loop uncapped, against holdfasts-server --static;
#   2. the same at --fps 60 (set beside the uncapped time);
#   3. every answer 50 ms late (bench/slow_cdn_server), where the patch's prefetch runs ahead.
# The content is the sample game (content A, packaged) and the same plus 1,000 top-level files of
# 16 KiB of random bytes, each its own bundle (content B, published). Each timed run starts from a
# fresh writable folder: a first run that unpacks A and patches it to B. The patch time runs from the
# first "Update resource count = " line to "Patch installed: ..." (the downloads, their checks and the
# commit, syncs included; the commit alone runs from the last "Update resource count" line), stamped
# as the lines arrive on standard error. curl gets one connection
# and writes each file to disk (no sync). The writable folder and curl's output are under TMPDIR
# (default /tmp): on disk unless that is a tmpfs; with /dev/shm present case 1 runs there too.
# $1 is the build folder (release).
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
host="$build/app/holdfasts"
tool="$build/tools/content/holdfasts-content"
serverexe="$build/tools/server/holdfasts-server"
slow="$build/bench/slow_cdn_server"
for exe in "$host" "$tool" "$serverexe" "$slow"; do
  [[ -x "$exe" ]] || { echo "patch_vs_curl.sh: $exe is missing (build the release preset)" >&2; exit 1; }
done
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

cp -r "$root/content" "$work/a"
cp -r "$root/content" "$work/b"
python3 - "$work/b" << 'PY'
import os, sys
for i in range(1000):
    with open(os.path.join(sys.argv[1], f"f{i:04d}.bin"), "wb") as f:
        f.write(os.urandom(16 * 1024))
PY

# Two CDN trees: one served at once by holdfasts-server, one served 50 ms late.
mkdir -p "$work/cdn-fast" "$work/cdn-slow"
start_server fast "$serverexe" --cdn "$work/cdn-fast" --static --listen 127.0.0.1:0 --port-file "$work/fast.port"
start_server slow "$slow" "$work/cdn-slow" --delay-ms 50 --port-file "$work/slow.port"
fast="http://127.0.0.1:$(cat "$work/fast.port")"
slowbase="http://127.0.0.1:$(cat "$work/slow.port")"
"$tool" build "$work/a" "$work/pkg" --version 1.0.0 --ab-url "$fast" > /dev/null
"$tool" build "$work/b" "$work/out-fast" --version 1.0.1 --ab-url "$fast" > /dev/null
"$tool" publish "$work/out-fast" "$work/cdn-fast" --platform Android > /dev/null
"$tool" build "$work/b" "$work/out-slow" --version 1.0.1 --ab-url "$slowbase" > /dev/null
"$tool" publish "$work/out-slow" "$work/cdn-slow" --platform Android > /dev/null
# The slow tree's endpoint is answered at once by a second holdfasts-server.
start_server endpoint "$serverexe" --cdn "$work/cdn-slow" --listen 127.0.0.1:0 --port-file "$work/endpoint.port"
slowendpoint="http://127.0.0.1:$(cat "$work/endpoint.port")"

python3 - "$work" "$host" "$fast" "$slowendpoint" "$slowbase" << 'PY'
import os, shutil, statistics, subprocess, sys, time

work, host, fast, slow_endpoint, slow_cdn = sys.argv[1:6]

def patch_files(out):
    a = {l.split("|")[0]: l.split("|")[1] for l in open(f"{work}/pkg/AssetBundles/MD5File.bytes") if "|" in l}
    files = []
    for line in open(f"{out}/AssetBundles/MD5File.bytes"):
        name, md5 = line.split("|")[:2]
        if a.get(name) != md5:
            folder, _, base = name.rpartition("/")
            files.append(((folder + "/" if folder else "") + md5 + "!" + base, name))
    return files

def run_host(data, server, extra):
    shutil.rmtree(data, ignore_errors=True)
    argv = [host, "--package", f"{work}/pkg", "--data", data, "--server", server, "--scene", "Launch",
            "--until-scene", "LogInScene", "--timeout", "600", "--answer", "ok"] + extra
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    begin = end = last = None
    for raw in proc.stderr:
        now = time.perf_counter()
        line = raw.decode("utf-8", "replace").rstrip("\n")
        if line.startswith("[info] Update resource count = "):
            begin = now if begin is None else begin
            last = now
        if line.startswith("[info] Patch installed: "):
            end = now
    code = proc.wait()
    if code != 0 or begin is None or end is None:
        sys.exit(f"patch_vs_curl.sh: the runner failed (exit {code}, patch seen: {begin is not None}, installed: {end is not None})")
    commits.append(end - last)
    return end - begin

commits = []

def run_curl(base, files, folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    config = f"{folder}.curl"
    with open(config, "w") as f:
        for i, (remote, _) in enumerate(files):
            f.write(f'url = "{base}/AssetBundles/Android/{remote}"\noutput = "{folder}/{i}"\n')
    start = time.perf_counter()
    subprocess.run(["curl", "-s", "-f", "--config", config], check=True)
    return time.perf_counter() - start

def median(f, runs):
    return statistics.median(f() for _ in range(runs))

files = patch_files(f"{work}/out-fast")
tmp = os.path.dirname(work)
print(f"patch of {len(files)} files (1,000 of 16 KiB, the rest the changed manifest and assets map), writable folder under {tmp}")
curl = median(lambda: run_curl(fast, files, f"{work}/curl"), 5)
uncapped = median(lambda: run_host(f"{work}/data", fast, []), 5)
commit = statistics.median(commits)
capped = median(lambda: run_host(f"{work}/data", fast, ["--fps", "60"]), 3)
print(f"  curl, one file after the other        {curl * 1000:9.1f} ms")
print(f"  holdfasts uncapped                    {uncapped * 1000:9.1f} ms   {uncapped / curl:5.2f}x curl")
print(f"    of which the commit (the staged files synced, moved into place) {commit * 1000:.1f} ms;"
      f" the downloads alone {(uncapped - commit) / curl:5.2f}x curl")
print(f"  holdfasts --fps 60                    {capped * 1000:9.1f} ms   {capped / uncapped:5.2f}x uncapped")
if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK):
    shm = f"/dev/shm/holdfasts-bench-patch-{os.getpid()}"
    try:
        curl_shm = median(lambda: run_curl(fast, files, f"{shm}-curl"), 5)
        host_shm = median(lambda: run_host(f"{shm}-data", fast, []), 5)
        print(f"  on tmpfs: curl {curl_shm * 1000:.1f} ms, holdfasts uncapped {host_shm * 1000:.1f} ms   {host_shm / curl_shm:5.2f}x curl")
    finally:
        shutil.rmtree(f"{shm}-curl", ignore_errors=True)
        shutil.rmtree(f"{shm}-data", ignore_errors=True)
        for leftover in (f"{shm}-curl.curl",):
            if os.path.exists(leftover): os.remove(leftover)
slow_files = patch_files(f"{work}/out-slow")
curl_slow = run_curl(slow_cdn, slow_files, f"{work}/curl-slow")
host_slow = run_host(f"{work}/data", slow_endpoint, [])
print(f"every answer 50 ms late: curl one after the other {curl_slow:.2f} s, holdfasts with its prefetch {host_slow:.2f} s"
      f"   {host_slow / curl_slow:5.2f}x curl")
PY
