#!/usr/bin/env bash
# The main job: the whole start-up of the host against a real update server on this machine.
#   1. content 1.0.0 is packaged beside the runner (the build does that);
#   2. content 1.0.1 (the sample game with a changed script) is built and published to a CDN tree;
#   3. holdfasts-server answers the version endpoint and serves that tree on a free loopback port;
#   4. the runner starts on a fresh writable folder: splash, first-run unpacking, version check,
#      patch download, preload, login scene — whose script shows content 1.0.1;
#   5. the runner starts again: nothing to patch this time.
# Content 1.0.1 also ships a typo in the login screen's script: the script reports the error
# through the host's ErrUploader to a small error collector on another loopback port, and the
# login scene's OutLog captures the log in the writable folder's outLog.txt; both are shown.
# Content 1.0.1 also logs in by itself: the login screen asks the desktop WeChat kit for a code, the
# hub exchanges it over HTTPS at a loopback token endpoint (a CA made for the demo) and the game goes
# on to its main scene. The logs and the writable folder are then searched for the code, the tokens
# and the secret: none may be there.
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
collector_pid=""
token_pid=""
cleanup() {
  if [[ -n "$token_pid" ]]; then kill "$token_pid" 2>/dev/null || true; wait "$token_pid" 2>/dev/null || true; fi
  if [[ -n "$server_pid" ]]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [[ -n "$collector_pid" ]]; then kill "$collector_pid" 2>/dev/null || true; wait "$collector_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
base="http://127.0.0.1:$port"
collector_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
token_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')

echo "== Content 1.0.1: the sample game with a changed script (and a typo in the login screen's), published to a CDN tree"
cp -r "$root/content" "$work/content-b"
sed -i -e 's/contentVersion = "A"/contentVersion = "B"/' \
  -e "s|errUploadUri = \"\"|errUploadUri = \"http://127.0.0.1:$collector_port/err?msg=\"|" \
  "$work/content-b/GameScripts/Lumo/Config.lua.txt"
sed -i 's/label:SetText(self.summary)/label:SetTxt(self.summary)/' "$work/content-b/GameScripts/UI/LoginView.lua.txt"
sed -i 's/wechatAutoLogin = false/wechatAutoLogin = true/' "$work/content-b/GameScripts/Lumo/Config.lua.txt"
# The login screen shows the game's notice page first, served by the update server from the CDN tree.
sed -i "s|noticeUrl = \"\"|noticeUrl = \"$base/AssetBundles/Web/notice.html\"|" "$work/content-b/GameScripts/Lumo/Config.lua.txt"
"$content_tool" build "$work/content-b" "$work/out-b" --version 1.0.1 --ab-url "$base" > /dev/null
"$content_tool" publish "$work/out-b" "$work/cdn" --platform Android --url "$base" > /dev/null
mkdir -p "$work/cdn/AssetBundles/Web"
cp "$root/content/Web/notice.html" "$work/cdn/AssetBundles/Web/notice.html"
echo "   published to demo-run/cdn (Android); the notice page to demo-run/cdn/AssetBundles/Web/notice.html"

echo "== holdfasts-server on $base (version endpoint and CDN)"
"$server_bin" --cdn "$work/cdn" --static --listen "127.0.0.1:$port" > "$work/server.log" 2>&1 &
server_pid=$!

echo "== Error collector on http://127.0.0.1:$collector_port (writes each uploaded message to demo-run/errors.log, one line each)"
python3 - "$collector_port" "$work/errors.log" > "$work/collector.log" 2>&1 <<'PY' &
import sys, urllib.parse
from http.server import BaseHTTPRequestHandler, HTTPServer
port, out = int(sys.argv[1]), sys.argv[2]
class Collector(BaseHTTPRequestHandler):
    def do_GET(self):
        for message in urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("msg", []):
            with open(out, "a", encoding="utf-8") as f:
                f.write(message.replace("\n", "\\n") + "\n")  # one line per message
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()
HTTPServer(("127.0.0.1", port), Collector).serve_forever()
PY
collector_pid=$!

# The WeChat application of the demo: a made-up identifier, and a secret, a code and tokens drawn
# afresh, so that the search of the logs below means something. The secret reaches the host only
# through the environment.
app_id="wx0123456789abcdef"
app_secret=$(openssl rand -hex 16)
wechat_code="c0de&$(openssl rand -hex 6)#x"
access_token="AT-$(openssl rand -hex 12)"
refresh_token="RT-$(openssl rand -hex 12)"
echo "== WeChat token endpoint on https://127.0.0.1:$token_port (a CA made for the demo: demo-run/certs)"
mkdir -p "$work/certs"
(
  cd "$work/certs"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj "/CN=Holdfasts demo CA" \
    -keyout ca-key.pem -out ca.pem
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=127.0.0.1" -keyout key.pem -out cert.csr
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' > ext.cnf
  openssl x509 -req -in cert.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days 1 -extfile ext.cnf -out cert.pem
) > "$work/certs/openssl.log" 2>&1
python3 - "$token_port" "$work/certs" "$app_id" "$app_secret" "$wechat_code" "$access_token" "$refresh_token" \
  > "$work/token-endpoint.log" 2>&1 <<'PY' &
import json, ssl, sys, urllib.parse
from http.server import BaseHTTPRequestHandler, HTTPServer
port, certs, app_id, secret, code, access, refresh = sys.argv[1:]
class TokenEndpoint(BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        q = {k: v[0] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
        if url.path == "/sns/oauth2/access_token" and q.get("appid") == app_id and q.get("secret") == secret \
                and q.get("code") == code and q.get("grant_type") == "authorization_code":
            answer = {"access_token": access, "expires_in": 7200, "refresh_token": refresh, "openid": "oDemoPlayer1001",
                      "scope": "snsapi_userinfo"}
            print("code exchange: appid, secret and code as issued: tokens sent", flush=True)
        else:
            answer = {"errcode": 40029, "errmsg": "invalid code"}
            print("exchange refused: " + url.path, flush=True)
        body = json.dumps(answer).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass  # the request line holds the secret and the code
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certs + "/cert.pem", certs + "/key.pem")
server = HTTPServer(("127.0.0.1", int(port)), TokenEndpoint)
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
PY
token_pid=$!
cat > "$work/settings.json" <<JSON
{"wechat": {"app_id": "$app_id", "oauth_url": "https://127.0.0.1:$token_port"},
 "desktop_kits": {"object": "LoginView", "wechat_code": "$wechat_code"}}
JSON
echo "   the desktop kit answers the WeChat login with a code holding '&' and '#' (demo-run/settings.json)"

for p in "$port" "$collector_port" "$token_port"; do
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then break; fi
    sleep 0.05
  done
done

run_host() {
  local label=$1 log=$2
  echo
  echo "== $label"
  # 60 frames a second, as on a phone: the last frames leave the error upload time to be answered.
  HOLDFASTS_WECHAT_APP_SECRET="$app_secret" "$host" --settings "$work/settings.json" --ca-file "$work/certs/ca.pem" \
    --server "$base" --data "$work/data" --until-scene MainScene --timeout 60 --fps 60 \
    --log "$log" --quiet --answer cancel
  local says login
  says=$(grep -o 'Login screen (content [A-Z]*).*' "$log" | head -1 || true)
  echo "   the login screen says: ${says:-(nothing: see the log)}"
  local notice
  notice=$(grep -o 'Notice page: [^|]*' "$log" | head -1 || true)
  echo "   the notice page (a web view over the login screen) answered: ${notice:-(nothing: see the log)}"
  login=$(grep -o 'WeChat login[^|]*' "$log" | grep -v 'Login screen' | tail -1 || true)
  echo "   WeChat login round: $(grep -c -- '---------GetTokenFromServer:' "$log" || true) code exchange, then: ${login:-(no result: see the log)}"
  echo "   log: demo-run/${log#"$work"/}"
}

run_host "First start on a fresh writable folder: unpack 1.0.0, patch to 1.0.1" "$work/first.log"
run_host "Second start: 1.0.1 is installed, nothing to patch" "$work/second.log"
echo
echo "== Writable folder after both runs"
ls "$work/data/AssetBundles" | sed 's/^/   /'
echo
echo "== The log OutLog captured in the second run: demo-run/data/outLog.txt"
sed 's/^\xEF\xBB\xBF//' "$work/data/outLog.txt" | cut -c1-160 | sed 's/^/   /'
echo
echo "== Script errors the error collector received: demo-run/errors.log (one per run: both runs hit the typo; line breaks as \\n)"
if [[ -s "$work/errors.log" ]]; then
  cut -c1-160 "$work/errors.log" | sed 's/^/   /'
else
  echo "   (none: see the runs' logs)"
fi
echo
echo "== The code, the tokens and the secret in the logs or the writable folder"
found=$(grep -rlF -e "$wechat_code" -e "$access_token" -e "$refresh_token" -e "$app_secret" \
  "$work/first.log" "$work/second.log" "$work/data" "$work/token-endpoint.log" "$work/errors.log" 2>/dev/null || true)
echo "   ${found:-none found}"
echo
echo "demo: done. The servers are stopped; demo-run/ keeps the CDN tree, the writable folder (data/), the logs and errors.log."
