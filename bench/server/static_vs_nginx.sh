#!/usr/bin/env bash
# holdfasts-server against nginx on the same CDN folder, whole process against whole process:
# a 16 KiB content-addressed file (GET) and the version endpoint (POST, nginx returning the same
# fixed JSON), each with `wrk -t2 -c32 -d10s`, the two servers alternated ROUNDS times (default 1),
# the one that goes first swapped every round.
# Both run the same number of worker threads/processes (WORKERS, default 4). Prints req/s and p99 of
# each, their ratios over all rounds, and the median of the rounds' ratios (what a loaded machine's
# swings disturb least), with the load average before and after (other work on the machine moves the
# ratios by a tenth and more).
set -euo pipefail
build=${1:-build/release}
server="$build/tools/server/holdfasts-server"
seconds=${SECONDS_PER_RUN:-10}
workers=${WORKERS:-4}
rounds=${ROUNDS:-1}
for tool in wrk nginx; do
  command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] || { echo "skipped: $tool is not installed (apt-get install $tool)"; exit 0; }
done
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[[ -x "$server" ]] || { echo "no $server: build it first (make bench builds it)"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

cdn="$work/cdn"
mkdir -p "$cdn/AssetBundles/Android"
head -c 16384 /dev/urandom >"$work/file"
digest=$(md5sum "$work/file" | cut -d' ' -f1)
file="AssetBundles/Android/$digest!main.assetbundle"
mv "$work/file" "$cdn/$file"
answer='{"ok":true,"version":"0123456789abcdef0123456789abcdef!version.txt","url":"http://127.0.0.1:1","minimumVer":0,"permissionsVer":0}'
cat >"$cdn/endpoint.json" <<JSON
{"Android": {"version": "0123456789abcdef0123456789abcdef!version.txt", "url": "http://127.0.0.1:1"}}
JSON
endpoint=/service/newGameVersion/getNewVersion
cat >"$work/post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = '{"cmd":"version","args":{"platform":"android"}}'
wrk.headers["Content-Type"] = "application/json"
LUA

"$server" --cdn "$cdn" --static --listen 127.0.0.1:0 --port-file "$work/port" --workers "$workers" >/dev/null 2>"$work/server.err" &
pids+=($!)
for _ in $(seq 100); do [[ -s "$work/port" ]] && break; sleep 0.05; done
ours=$(cat "$work/port")

nport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/nginx"
cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes $workers;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  default_type application/octet-stream;
  sendfile on;
  tcp_nopush on;
  tcp_nodelay on;
  open_file_cache max=1000;
  keepalive_requests 100000;
  server {
    listen 127.0.0.1:$nport;
    root $cdn;
    location = $endpoint { default_type application/json; return 200 '$answer'; }
    location /AssetBundles/ { add_header Cache-Control "public, max-age=31536000, immutable"; }
  }
}
CONF
"$nginx" -p "$work/nginx/" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
pids+=($!)
for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:$nport/$file" && break; sleep 0.05; done

# wrk's summary as "REQS P99_MS".
measure() {
  local out
  out=$(wrk -t2 -c32 -d"${seconds}s" --latency "$@")
  local reqs p99
  reqs=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p99=$(awk '$1=="99%" {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v*=1000}; print v}' <<<"$out")
  echo "$reqs $p99"
}

load() { echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"; }
echo "before the rounds: $(load)"
declare -A sum ratios
for kind in file post; do
  ratios[$kind]=""
  for who in ours nginx; do sum[$kind.$who.reqs]=0; sum[$kind.$who.p99]=0; done
done
for ((r = 1; r <= rounds; ++r)); do
  # Who goes first changes every round, so neither side always runs on the machine the other just warmed.
  order="ours nginx"; ((r % 2 == 0)) && order="nginx ours"
  for kind in file post; do
    declare -A round=()
    for who in $order; do
      port=$ours; [[ $who == nginx ]] && port=$nport
      if [[ $kind == file ]]; then read -r reqs p99 < <(measure "http://127.0.0.1:$port/$file")
      else read -r reqs p99 < <(measure -s "$work/post.lua" "http://127.0.0.1:$port$endpoint"); fi
      printf '%-6s %-22s %10.0f req/s  p99 %6.2f ms\n' "$kind" "$who" "$reqs" "$p99"
      sum[$kind.$who.reqs]=$(awk -v a="${sum[$kind.$who.reqs]}" -v b="$reqs" 'BEGIN{print a+b}')
      sum[$kind.$who.p99]=$(awk -v a="${sum[$kind.$who.p99]}" -v b="$p99" 'BEGIN{print a+b}')
      round[$who]=$reqs
    done
    ratios[$kind]+="$(awk -v o="${round[ours]}" -v n="${round[nginx]}" 'BEGIN{printf "%.3f", o/n}') "
  done
done
echo "after the rounds: $(load)"
for kind in file post; do
  awk -v k="$kind" -v o="${sum[$kind.ours.reqs]}" -v n="${sum[$kind.nginx.reqs]}" \
      -v op="${sum[$kind.ours.p99]}" -v np="${sum[$kind.nginx.p99]}" -v w="$workers" \
      'BEGIN{printf "%s (%d workers each): holdfasts-server %.2fx nginx req/s, p99 %.2fx nginx\n", k, w, o/n, op/np}'
  echo "${ratios[$kind]}" | tr ' ' '\n' | grep . | sort -n |
    awk -v k="$kind" '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2;
                       printf "%s: median of the %d rounds'"'"' ratios %.2fx (each:", k, NR, m; for (i=1;i<=NR;i++) printf " %.2f", v[i]; print ")"}'
done
