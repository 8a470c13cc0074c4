#!/usr/bin/env bash
# Patch time of 1,000 changed 16 KiB files (compressible text) through the real `holdfasts` process,
# with the zstd frames (the default publish) against the plain files (publish --no-compression), in the
# same run, alternated, each from a fresh writable folder (the time runs from the first "Update
# resource count = " line to "Patch installed: ..."):
#   1. on loopback, holdfasts-server --static serving the tree;
#   2. behind a 2 MiB/s link: the same trees served by a small static server that sends at most
#      2 MiB a second in all (one token bucket over every connection), the endpoint answered by
#      holdfasts-server.
# Prints the medians and their ratio, with the bytes each way. $1 is the build folder (release).
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/release_programs.sh"
release_programs "$build" compressed_patch.sh
work=$(mktemp -d -t holdfasts-bench-zpatch-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; wait "$pid" 2> /dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
start_server() {  # name, args...: holdfasts-server writing its port to $work/<name>.port
  local name=$1
  shift
  "$serverexe" "$@" --listen 127.0.0.1:0 --port-file "$work/$name.port" > "$work/$name.log" 2>&1 &
  pids+=($!)
  for ((i = 0; i < 200; i++)); do [[ -s "$work/$name.port" ]] && break; sleep 0.05; done
  [[ -s "$work/$name.port" ]] || { echo "compressed_patch.sh: $name did not start" >&2; exit 1; }
}

cp -r "$root/content" "$work/a"
cp -r "$root/content" "$work/b"
python3 - "$work/b" << 'PY'
import os, random, sys
rng = random.Random(3)
# Text of a 400-word vocabulary: compressible as scripts and texts are (about 3.5 to 1 at level 19).
words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(3, 9))) for _ in range(400)]
for i in range(1000):
    text = ""
    while len(text) < 16 * 1024:
        text += rng.choice(words) + (" " if rng.random() < 0.9 else "\n")
    with open(os.path.join(sys.argv[1], f"f{i:04d}.txt"), "w") as f:
        f.write(text[:16 * 1024])
PY

limited=$(free_port)
"$tool" build "$work/a" "$work/pkg" --version 1.0.0 > /dev/null
for kind in plain zst; do
  mkdir -p "$work/cdn-$kind" "$work/cdn-$kind-limited"
  start_server "$kind" --cdn "$work/cdn-$kind" --static
done
flags_plain=--no-compression
flags_zst=
for kind in plain zst; do
  fast="http://127.0.0.1:$(cat "$work/$kind.port")"
  flags=flags_$kind
  "$tool" build "$work/b" "$work/out-$kind" --version 1.0.1 --ab-url "$fast" > /dev/null
  "$tool" publish "$work/out-$kind" "$work/cdn-$kind" --platform Android ${!flags} > /dev/null
  # The same content for the limited link: its files come through it, its endpoint from a server of its own.
  "$tool" build "$work/b" "$work/out-$kind-limited" --version 1.0.1 --ab-url "http://127.0.0.1:$limited/$kind" > /dev/null
  "$tool" publish "$work/out-$kind-limited" "$work/cdn-$kind-limited" --platform Android ${!flags} > /dev/null
  start_server "$kind-endpoint" --cdn "$work/cdn-$kind-limited"
done
# The 2 MiB/s link: /plain/... and /zst/... from the two limited trees.
python3 - "$limited" "$work" << 'PY' &
import http.server, os, socketserver, sys, threading, time
port, work = int(sys.argv[1]), sys.argv[2]
RATE = 2 * 1024 * 1024
lock = threading.Lock()
state = {"at": time.monotonic(), "tokens": 0.0}
def take(n):  # waits until the link has carried n more bytes
    while True:
        with lock:
            now = time.monotonic()
            state["tokens"] = min(state["tokens"] + (now - state["at"]) * RATE, 64 * 1024)
            state["at"] = now
            if state["tokens"] >= n:
                state["tokens"] -= n
                return
            wait = (n - state["tokens"]) / RATE
        time.sleep(wait)
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args): pass
    def setup(self):
        super().setup()
        import socket
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)  # no stall between pieces
    def do_GET(self):
        kind, _, rest = self.path.lstrip("/").partition("/")
        path = os.path.join(work, f"cdn-{kind}-limited", rest)
        if kind not in ("plain", "zst") or ".." in rest or not os.path.isfile(path):
            self.send_response(404); self.send_header("Content-Length", "0"); self.end_headers(); return
        data = open(path, "rb").read()
        self.send_response(200); self.send_header("Content-Length", str(len(data))); self.end_headers()
        for at in range(0, len(data), 4096):
            take(len(data[at:at + 4096])); self.wfile.write(data[at:at + 4096])
class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
Server(("127.0.0.1", port), Handler).serve_forever()
PY
pids+=($!)
for ((i = 0; i < 100; i++)); do python3 -c "import socket; socket.create_connection(('127.0.0.1', $limited), 1)" 2> /dev/null && break; sleep 0.05; done

python3 - "$work" "$host" << 'PY'
import os, shutil, statistics, subprocess, sys, time
work, host = sys.argv[1:3]

def run_host(server):
    data = f"{work}/data"
    shutil.rmtree(data, ignore_errors=True)
    argv = [host, "--package", f"{work}/pkg", "--data", data, "--server", server, "--scene", "Launch",
            "--until-scene", "LogInScene", "--timeout", "600", "--answer", "ok"]
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    begin = end = None
    for raw in proc.stderr:
        line = raw.decode("utf-8", "replace")
        if line.startswith("[info] Update resource count = ") and begin is None:
            begin = time.perf_counter()
        if line.startswith("[info] Patch installed: "):
            end = time.perf_counter()
    if proc.wait() != 0 or begin is None or end is None:
        sys.exit("compressed_patch.sh: the runner did not patch")
    return end - begin

def port(name):
    return "http://127.0.0.1:" + open(f"{work}/{name}.port").read().strip()

def tree_bytes(kind):
    total = 0
    for dirpath, _, names in os.walk(f"{work}/cdn-{kind}/AssetBundles/Android"):
        for n in names:
            if n.startswith("f") or "!f" in n:
                if (kind == "zst") == n.endswith(".zst"):
                    total += os.path.getsize(os.path.join(dirpath, n))
    return total

print(f"1,000 files of 16 KiB: plain {tree_bytes('plain')} bytes, zstd frames {tree_bytes('zst')} bytes"
      f" ({tree_bytes('zst') / tree_bytes('plain'):.2f} of them)")
for label, servers, runs in (("loopback", {k: port(k) for k in ("plain", "zst")}, 5),
                             ("2 MiB/s", {k: port(k + "-endpoint") for k in ("plain", "zst")}, 3)):
    times = {"plain": [], "zst": []}
    for _ in range(runs):
        for kind in ("plain", "zst"):
            times[kind].append(run_host(servers[kind]))
    plain, zst = statistics.median(times["plain"]), statistics.median(times["zst"])
    print(f"{label}: plain {plain * 1000:.0f} ms, compressed {zst * 1000:.0f} ms: {zst / plain:.2f}x the plain patch")
PY
