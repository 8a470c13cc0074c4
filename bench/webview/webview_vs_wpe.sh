#!/usr/bin/env bash
# The web view against the standalone WPE program (wpe_first_frame, the same engine driven with no host
# around it), 7 runs each, alternated, pages from a loopback HTTP server (Python's http.server):
#   - first page shown: the host from the WebView's creation, the peer from its own start, to the first
#     frame that shows the page;
#   - the warm load of a second page in the same view;
#   - a frame with one idle page shown against the same frame with no web view, with the page hidden,
#     and with the page's pixels drawn as a picture instead (bench_webview alone: what the view costs
#     beside the pixels it adds);
#   - and whether the runner links any WPE library (it must not: the engine is opened on first use).
# $1 is the build folder (release).
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
host="$build/bench/bench_webview"
peer="$build/bench/wpe_first_frame"
[[ -x "$host" && -x "$peer" ]] || { echo "webview_vs_wpe.sh: build bench_webview and wpe_first_frame first" >&2; exit 1; }
pages=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$pages"' EXIT
echo '<!DOCTYPE html><body style="margin:0;background:#ff0000"><p>first</p></body>' > "$pages/red.html"
echo '<!DOCTYPE html><body style="margin:0;background:#0000ff"><p>second</p></body>' > "$pages/blue.html"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$pages" > /dev/null 2>&1 &
server=$!
for _ in $(seq 1 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.05; done
python3 - "$host" "$peer" "http://127.0.0.1:$port/red.html" "http://127.0.0.1:$port/blue.html" << 'PY'
import statistics, subprocess, sys
host, peer, red, blue = sys.argv[1:]
def run(cmd):
    out = dict(line.split() for line in subprocess.run(cmd, capture_output=True, text=True, check=True).stdout.splitlines())
    return float(out["first"]), float(out["next"])
h, p = [], []
for _ in range(7):
    p.append(run([peer, red, blue]))
    h.append(run([host, "--pages", red, blue]))
m = statistics.median
for i, what in ((0, "first page shown"), (1, "warm load of a second page")):
    hm, pm = m(x[i] for x in h), m(x[i] for x in p)
    print(f"{what}: host median {hm:.1f} ms, standalone WPE {pm:.1f} ms; ratio {hm / pm:.2f}")
PY
"$host"
runner="$build/app/holdfasts"
if [[ -x "$runner" ]]; then
  echo "WPE libraries the runner links: $(ldd "$runner" | grep -ciE 'wpe|webkit|soup' || true)"
fi
