#!/usr/bin/env bash
# Many holdfasts-server instances behind one address: three instances on loopback ports, nginx in front
# of them (an upstream with keep-alive and a retry on the next instance) that also serves the CDN tree
# itself from the same folder. The instances share nothing but that folder: the release commands write
# its state files through a temporary file and a rename, and each instance reads them again when they
# change. docs/server.md shows the nginx configuration this writes.
#
#   scripts/scale_out.sh [BUILD_DIR] [--keep]
#
# Publishes the sample game twice (1.0.0, then 1.0.1) into a fresh CDN tree, then checks, as a client
# would see it through nginx:
#   1. the endpoint answers 1.0.1 from every instance, and a bundle comes from nginx with the
#      immutable cache header;
#   2. a rollback made with holdfasts-content is answered by all three instances within 1 s;
#   3. with one instance killed, no request of a client that retries once is lost.
# Exit status 0 when every check passed, 1 when one failed, 77 (skipped) without nginx. With --keep the
# servers stay up (the address is printed) until Ctrl-C.
set -euo pipefail
build=build/debug
keep=false
for arg in "$@"; do
  case "$arg" in
    --keep) keep=true ;;
    -h | --help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) build=$arg ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
server="$build/tools/server/holdfasts-server"
tool="$build/tools/content/holdfasts-content"
nginx=$(command -v nginx || true)
[[ -n "$nginx" ]] || { [[ -x /usr/sbin/nginx ]] && nginx=/usr/sbin/nginx; }
if [[ -z "$nginx" ]]; then
  echo "scale_out: skipped: nginx is not installed (apt-get install nginx, or make deps)"
  exit 77
fi
for program in "$server" "$tool"; do
  [[ -x "$program" ]] || { echo "scale_out: $program is missing: build first (make build)" >&2; exit 1; }
done
command -v curl >/dev/null || { echo "scale_out: curl is missing (apt-get install curl)" >&2; exit 1; }

work=$(mktemp -d)
# nginx's workers run as an unprivileged user when it is started as root: they must reach the tree.
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
failed=0
check() {  # check WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failed=1; fi
}
endpoint=/service/newGameVersion/getNewVersion
request='{"cmd":"version","args":{"platform":"android"}}'
post() { curl -s -m 5 -o - -w '\n%{http_code}' -X POST -H 'Content-Type: application/json' -d "$request" "$1$endpoint"; }

# The CDN tree: the sample game as 1.0.0, then as 1.0.1, with nginx's address as the CDN base.
front=$(free_port)
base="http://127.0.0.1:$front"
cdn="$work/cdn"
version_file() { python3 -c 'import json, sys; print(json.load(sys.stdin)["versionFile"])'; }
for version in 1.0.0 1.0.1; do
  "$tool" build "$root/content" "$work/out-$version" --version "$version" --ab-url "$base" >/dev/null
  "$tool" publish "$work/out-$version" "$cdn" --platform Android --json | version_file >"$work/name-$version"
done
current=$(cat "$work/name-1.0.1")
previous=$(cat "$work/name-1.0.0")

# Three instances, each on its own loopback port.
ports=()
server_pids=()
for i in 1 2 3; do
  "$server" --cdn "$cdn" --listen 127.0.0.1:0 --port-file "$work/port-$i" >"$work/server-$i.log" 2>&1 &
  pids+=($!)
  server_pids+=($!)
done
for i in 1 2 3; do
  for _ in $(seq 100); do [[ -s "$work/port-$i" ]] && break; sleep 0.05; done
  [[ -s "$work/port-$i" ]] || { echo "scale_out: instance $i did not start" >&2; cat "$work/server-$i.log" >&2; exit 1; }
  ports+=("$(cat "$work/port-$i")")
done

mkdir -p "$work/nginx"
{
  echo "daemon off;"
  echo "worker_processes 2;"
  echo "pid $work/nginx/nginx.pid;"
  echo "error_log $work/nginx/error.log warn;"
  echo "events { worker_connections 1024; }"
  echo "http {"
  echo "  access_log $work/nginx/access.log;"
  for t in client_body proxy fastcgi uwsgi scgi; do echo "  ${t}_temp_path $work/nginx/$t;"; done
  echo "  default_type application/octet-stream;"
  echo "  types { text/plain txt; application/json json; }"
  echo "  sendfile on;"
  echo "  upstream holdfasts {"
  for port in "${ports[@]}"; do echo "    server 127.0.0.1:$port max_fails=1 fail_timeout=2s;"; done
  echo "    keepalive 32;"
  echo "  }"
  echo "  server {"
  echo "    listen 127.0.0.1:$front;"
  echo "    location / { return 404; }"
  echo "    location /AssetBundles/ {"
  echo "      root $cdn;"
  echo "      add_header Cache-Control \"public, max-age=31536000, immutable\";"
  echo "      location ~ \\.sig\$ { add_header Cache-Control \"no-cache\"; }"
  echo "    }"
  echo "    location ~ ^(/[A-Za-z0-9_-]+)?$endpoint\$ {"
  echo "      proxy_pass http://holdfasts;"
  echo "      proxy_http_version 1.1;"
  echo "      proxy_set_header Connection \"\";"
  echo "      proxy_set_header Host \$host;"
  echo "      proxy_connect_timeout 1s;"
  echo "      proxy_next_upstream error timeout http_502 http_503 non_idempotent;"
  echo "      proxy_next_upstream_tries 3;"
  echo "    }"
  echo "  }"
  echo "}"
} >"$work/nginx/nginx.conf"
"$nginx" -p "$work/nginx/" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
pids+=($!)
for _ in $(seq 100); do curl -s -o /dev/null "$base/" && break; sleep 0.05; done

# 1. The endpoint through nginx and from each instance; a bundle from nginx itself.
answers_current() {
  local out
  out=$(post "$1")
  [[ "$(tail -n1 <<<"$out")" == 200 && "$out" == *"\"version\":\"$current\""* ]]
}
all_through_nginx() { for _ in $(seq 30); do answers_current "$base" || return 1; done; }
check "30 endpoint requests through nginx answer 1.0.1" all_through_nginx
for i in 0 1 2; do check "instance $((i + 1)) answers 1.0.1" answers_current "http://127.0.0.1:${ports[$i]}"; done
bundle=$(awk -F'|' '$1 == "gamescripts.assetbundle" {print $2 "!" $1}' "$work/out-1.0.1/AssetBundles/MD5File.bytes")
bundle_ok() {
  local headers
  headers=$(curl -s -D - -o "$work/bundle" "$base/AssetBundles/Android/$bundle")
  [[ "$headers" == *"200 OK"* && "$headers" == *"Cache-Control: public, max-age=31536000, immutable"* ]] &&
    cmp -s "$work/bundle" "$work/out-1.0.1/AssetBundles/gamescripts.assetbundle"
}
check "nginx serves a bundle of the tree with the immutable cache header" bundle_ok
state_hidden() { [[ "$(curl -s -o /dev/null -w '%{http_code}' "$base/endpoint.json")" == 404 ]]; }
check "the endpoint state is not served as a file" state_hidden

# 2. A rollback reaches all three instances within a second.
"$tool" rollback "$cdn" --platform Android --to 1.0.0 >/dev/null
started=$(date +%s%N)
rolled_back() {
  for port in "${ports[@]}"; do
    [[ "$(post "http://127.0.0.1:$port")" == *"\"version\":\"$previous\""* ]] || return 1
  done
}
until rolled_back; do
  (($(date +%s%N) - started < 3000000000)) || break
  sleep 0.01
done
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
within_a_second() { rolled_back && ((elapsed_ms <= 1000)); }
check "the rollback is answered by all three instances within 1 s (${elapsed_ms} ms)" within_a_second

# 3. One instance killed: a client that retries once loses nothing.
kill -9 "${server_pids[0]}"
wait "${server_pids[0]}" 2>/dev/null || true
lost=0
retried=0
for _ in $(seq 60); do
  out=$(post "$base" || true)
  if [[ "$(tail -n1 <<<"$out")" != 200 ]]; then
    retried=$((retried + 1))
    out=$(post "$base" || true)
    [[ "$(tail -n1 <<<"$out")" == 200 ]] || lost=$((lost + 1))
  fi
done
none_lost() { ((lost == 0)); }
check "60 requests with one instance killed: $lost lost, $retried retried once" none_lost

if $keep; then
  echo "nginx on $base in front of instances on ports ${ports[*]:1} (CDN tree $cdn); Ctrl-C stops them"
  wait
fi
exit $failed
