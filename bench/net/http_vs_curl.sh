#!/usr/bin/env bash
# The HTTP facility against the curl command, in one run, both fetching from the same nginx on a free
# loopback port (holdfasts-server --static when nginx is missing):
#   1. 1,000 sequential GETs of 16 KiB files over one kept-alive connection (goal: at most 1.1x curl);
#   2. a 1 GiB file (sparse, served from loopback) streamed to disk: peak memory must not grow with the
#      file's size (goal: under 64 MiB), shown beside a 64 MiB download.
# $1 is the build folder (release).
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
bench="$build/bench/bench_net"
[[ -x "$bench" ]] || { echo "http_vs_curl.sh: $bench is missing (build the release preset)" >&2; exit 1; }
command -v curl > /dev/null || { echo "http_vs_curl.sh: the curl command is missing (apt-get install curl)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/holdfasts-bench-net-XXXXXX")
server_pid=""
cleanup() {
  if [[ -n "$server_pid" ]]; then kill "$server_pid" 2> /dev/null || true; wait "$server_pid" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

count=1000
mkdir -p "$work/www/f" "$work/out"
head -c 16384 /dev/urandom > "$work/seed"
for ((i = 0; i < count; i++)); do cp "$work/seed" "$work/www/f/$i.bin"; done
truncate -s 1G "$work/www/big.bin"
truncate -s 64M "$work/www/medium.bin"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
nginx_bin=$(command -v nginx || ls /usr/sbin/nginx 2> /dev/null || true)
if [[ -n "$nginx_bin" ]]; then
  server_name=nginx
  cat > "$work/nginx.conf" << CONF
daemon off;
master_process off;
worker_processes 1;
pid "$work/nginx.pid";
error_log "$work/error.log" warn;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path "$work/tmp-body";
  proxy_temp_path "$work/tmp-proxy";
  fastcgi_temp_path "$work/tmp-fastcgi";
  uwsgi_temp_path "$work/tmp-uwsgi";
  scgi_temp_path "$work/tmp-scgi";
  default_type application/octet-stream;
  sendfile on;
  tcp_nodelay on;
  keepalive_requests 100000;
  server { listen 127.0.0.1:$port; root "$work/www"; location / { } }
}
CONF
  "$nginx_bin" -p "$work/" -c "$work/nginx.conf" -e "$work/error.log" &
  server_pid=$!
else
  server_name=holdfasts-server
  "$build/tools/server/holdfasts-server" --cdn "$work/www" --static --listen "127.0.0.1:$port" > /dev/null 2>&1 &
  server_pid=$!
fi
for ((i = 0; i < 200; i++)); do
  curl -s -o /dev/null "http://127.0.0.1:$port/f/0.bin" && break
  sleep 0.05
done

base="http://127.0.0.1:$port"
: > "$work/urls.txt"
: > "$work/curl.cfg"
for ((i = 0; i < count; i++)); do
  echo "$base/f/$i.bin" >> "$work/urls.txt"
  printf 'url = "%s/f/%d.bin"\noutput = "/dev/null"\n' "$base" "$i" >> "$work/curl.cfg"
done

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.4f\", $1 }"; }
run_curl() { curl -s --fail -K "$work/curl.cfg" -w '%{num_connects}\n' > "$work/connects.txt"; }
run_ours() { "$bench" get-list "$work/urls.txt" > "$work/ours.txt"; }

# Warm both up (page cache, nginx), then alternate five timed rounds and keep each side's median.
run_curl
run_ours
curl_times=()
our_times=()
for ((round = 0; round < 5; round++)); do
  t0=$(now); run_curl; t1=$(now); curl_times+=("$(calc "$t1 - $t0")")
  t0=$(now); run_ours; t1=$(now); our_times+=("$(calc "$t1 - $t0")")
done
median() { printf '%s\n' "$@" | sort -g | sed -n 3p; }
curl_median=$(median "${curl_times[@]}")
our_median=$(median "${our_times[@]}")
connections=$(awk '{ s += $1 } END { print s }' "$work/connects.txt")
ratio=$(calc "$our_median / $curl_median")
verdict=$(awk "BEGIN { print ($ratio <= 1.1) ? \"met\" : \"NOT met\" }")
echo "server: $server_name on 127.0.0.1:$port"
printf '%d sequential GETs of 16 KiB, one kept-alive connection (curl opened %s)\n' "$count" "$connections"
printf '  curl command:     %.3f s (median of 5; %s)\n' "$curl_median" "${curl_times[*]}"
printf '  our HTTP facility: %.3f s (median of 5; %s)\n' "$our_median" "${our_times[*]}"
printf '  ratio: %.3f (goal <= 1.1: %s)\n' "$ratio" "$verdict"

echo "Streaming to disk (peak memory of the whole bench process):"
for file in medium.bin big.bin; do
  line=$("$bench" get-file "$base/$file" "$work/out/$file")
  rm -f "$work/out/$file"
  rss_kib=$(echo "$line" | sed -n 's/.*max_rss_kib \([0-9]*\).*/\1/p')
  printf '  %-10s %s -> peak %s MiB\n' "$file" "$line" "$(calc "$rss_kib / 1024")"
done
