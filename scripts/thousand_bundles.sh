# Sourced by the start-up benchmarks (bench/launcher/startup_phases.sh, startup_vs_lua.sh, bench/render/startup_render.sh):
# the sample game plus 995 top-level files of 200 bytes (each its own bundle: 1,000 bundle lines in
# all), and holdfasts-server --static on a free loopback port serving a CDN tree.

# thousand_bundle_content ROOT DEST: the sample game of ROOT/content and the 995 files, in DEST.
thousand_bundle_content() {
  local root=$1 dest=$2 pad name i
  cp -r "$root/content" "$dest"
  printf -v pad '%*s' 190 ''
  for ((i = 0; i < 995; i++)); do
    printf -v name 'd%04d.txt' "$i"
    printf 'data %04d%s\n' "$i" "$pad" > "$dest/$name"
  done
}

# start_cdn_server SERVER WORK: serves WORK/cdn (made empty); sets server_pid and base (the address).
start_cdn_server() {
  local serverexe=$1 work=$2 i
  mkdir -p "$work/cdn"
  "$serverexe" --cdn "$work/cdn" --static --listen 127.0.0.1:0 --port-file "$work/port" > "$work/server.log" 2>&1 &
  server_pid=$!
  for ((i = 0; i < 200; i++)); do [[ -s "$work/port" ]] && break; sleep 0.05; done
  [[ -s "$work/port" ]] || { echo "holdfasts-server did not start" >&2; cat "$work/server.log" >&2; return 1; }
  base="http://127.0.0.1:$(cat "$work/port")"
}
