# Sourced by the start-up benchmarks (bench/launcher/startup_phases.sh, startup_vs_lua.sh, bench/render/startup_render.sh):
# the sample game plus 995 top-level files of 200 bytes (each its own bundle: 1,000 bundle lines in
# all), holdfasts-server --static on a free loopback port serving a CDN tree, content 1.0.0 of them
# published there, and the clean-up the benchmarks trap on exit.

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

# publish_thousand_bundles TOOL SERVER ROOT WORK: the content above in WORK/src, built into WORK/pkg as
# 1.0.0 and published to WORK/cdn for Android, served by holdfasts-server (sets server_pid and base).
publish_thousand_bundles() {
  local tool=$1 serverexe=$2 root=$3 work=$4
  thousand_bundle_content "$root" "$work/src"
  start_cdn_server "$serverexe" "$work"
  "$tool" build "$work/src" "$work/pkg" --version 1.0.0 --ab-url "$base" > /dev/null
  "$tool" publish "$work/pkg" "$work/cdn" --platform Android > /dev/null
}

# bench_cleanup: stops the server (server_pid) and removes the work folder (work) and, when set, the
# tmpfs one (shm). Benchmarks set those names and `trap bench_cleanup EXIT`.
bench_cleanup() {
  if [[ -n "${server_pid:-}" ]]; then kill "$server_pid" 2> /dev/null || true; wait "$server_pid" 2> /dev/null || true; fi
  [[ -n "${work:-}" ]] && rm -rf "$work"
  [[ -n "${shm:-}" ]] && rm -rf "$shm"
  return 0
}
