#!/usr/bin/env bash
# holdfasts-server's answer times with 500 idle or slow clients connected (see slow_clients.py).
set -euo pipefail
build=${1:-build/release}
exec python3 "$(dirname "$0")/slow_clients.py" "$build/tools/server/holdfasts-server"
