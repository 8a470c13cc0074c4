#!/usr/bin/env bash
# The main job: the whole start-up of the host against a real update server on this machine.
#   1. content 1.0.0 is packaged beside the runner (the build does that);
#   2. content 1.0.1 (the sample game with a changed script) is built and published to a CDN tree;
#   3. holdfasts-server answers the version endpoint and serves that tree on a free loopback port;
#   4. the runner starts on a fresh writable folder: splash, first-run unpacking, version check,
#      patch download, preload, login scene — whose script shows content 1.0.1;
#   5. the runner starts again: nothing to patch this time.
set -euo pipefail
build=${1:-build/debug}
root=$(cd "$(dirname "$0")/.." && pwd)
host="$build/app/holdfasts"
content_tool="$build/tools/content/holdfasts-content"
server_bin="$build/tools/server/holdfasts-server"
# Everything the demo makes stays in demo-run/ for a look afterwards (made anew each run).
work="$root/demo-run"
rm -rf "$work"
mkdir -p "$work"
server_pid=""
cleanup() {
  if [[ -n "$server_pid" ]]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
base="http://127.0.0.1:$port"

echo "== Content 1.0.1: the sample game with a changed script, published to a CDN tree"
cp -r "$root/content" "$work/content-b"
sed -i 's/contentVersion = "A"/contentVersion = "B"/' "$work/content-b/GameScripts/Lumo/Config.lua.txt"
"$content_tool" build "$work/content-b" "$work/out-b" --version 1.0.1 --ab-url "$base" > /dev/null
"$content_tool" publish "$work/out-b" "$work/cdn" --platform Android --url "$base" > /dev/null
echo "   published to demo-run/cdn (Android)"

echo "== holdfasts-server on $base (version endpoint and CDN)"
"$server_bin" --cdn "$work/cdn" --static --listen "127.0.0.1:$port" > "$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  sleep 0.05
done

run_host() {
  local label=$1 log=$2
  echo
  echo "== $label"
  "$host" --server "$base" --data "$work/data" --until-scene LogInScene --timeout 60 \
    --log "$log" --quiet --answer cancel
  local says
  says=$(grep -o 'Login screen (content [A-Z]*).*' "$log" | head -1 || true)
  echo "   the login screen says: ${says:-(nothing: see the log)}"
  echo "   log: demo-run/${log#"$work"/}"
}

run_host "First start on a fresh writable folder: unpack 1.0.0, patch to 1.0.1" "$work/first.log"
run_host "Second start: 1.0.1 is installed, nothing to patch" "$work/second.log"
echo
echo "== Writable folder after both runs"
ls "$work/data/AssetBundles" | sed 's/^/   /'
echo
echo "demo: done. The server is stopped; demo-run/ keeps the CDN tree, the writable folder (data/) and the logs."
