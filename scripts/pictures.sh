#!/usr/bin/env bash
# The README's pictures, taken by the host itself (headless, --screenshot):
#   docs/pictures/patch-screen.png — the patch screen while a patch to content 1.0.1 downloads;
#   docs/pictures/login-screen.png — the login screen after it;
#   docs/pictures/fit-<W>x<H>.png — the patch screen with its size question at five screen sizes.
# Content 1.0.1 is published to a CDN tree that holdfasts-server serves on a loopback port. The login
# screen shows the server's address, so the port is a fixed one (holdfasts-server's default, 8080, or
# the first free one after it) and every run gives the same pictures.
set -euo pipefail
build=${1:-build/debug}
root=$(cd "$(dirname "$0")/.." && pwd)
host="$build/app/holdfasts"
out="$root/docs/pictures"
work=$(mktemp -d)
server_pid=""
cleanup() {
  if [[ -n "$server_pid" ]]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c '
import socket, sys
for port in range(8080, 8100):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
    except OSError:
        continue
    finally:
        s.close()
    print(port)
    sys.exit(0)
sys.exit("pictures: no free port from 8080 to 8099 on 127.0.0.1")')
[[ "$port" == 8080 ]] || echo "pictures: port 8080 is taken; the login screen will show port $port" >&2
base="http://127.0.0.1:$port"
cp -r "$root/content" "$work/content-b"
sed -i 's/contentVersion = "A"/contentVersion = "B"/' "$work/content-b/GameScripts/Lumo/Config.lua.txt"
"$build/tools/content/holdfasts-content" build "$work/content-b" "$work/out-b" --version 1.0.1 --ab-url "$base" > /dev/null
"$build/tools/content/holdfasts-content" publish "$work/out-b" "$work/cdn" --platform Android --url "$base" > /dev/null
"$build/tools/server/holdfasts-server" --cdn "$work/cdn" --static --listen "127.0.0.1:$port" > "$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  sleep 0.05
done

mkdir -p "$out"
# On a carrier network the patch asks first how big it is: the screenshot shows that question over
# the patch screen, with the bar where the download stands (the dialog is left open: nobody presses it).
"$host" --server "$base" --data "$work/data" --network carrier --answer pointer --scene Launch \
  --frames "${PATCH_FRAMES:-40}" --fps 60 --quiet --screenshot "$out/patch-screen.png" < /dev/null > /dev/null
rm -rf "$work/data"
"$host" --server "$base" --data "$work/data" --until-scene LogInScene --timeout 60 --fps 60 --quiet \
  --screenshot "$out/login-screen.png" < /dev/null > /dev/null
# The same patch screen with its size question at each screen size the layout is tested at
# (docs/launcher.md shows them): the screens scale to fit, every control inside, no text under 12 px.
for size in 1920x1080 1080x2340 2340x1080 800x600 320x180; do
  rm -rf "$work/data"
  "$host" --server "$base" --data "$work/data" --network carrier --answer pointer --scene Launch --screen "$size" \
    --frames "${PATCH_FRAMES:-40}" --fps 60 --quiet --screenshot "$out/fit-$size.png" < /dev/null > /dev/null
done
echo "pictures: docs/pictures/patch-screen.png, docs/pictures/login-screen.png, docs/pictures/fit-<size>.png"
