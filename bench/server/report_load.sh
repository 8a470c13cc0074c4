#!/usr/bin/env bash
# holdfasts-server's endpoint answer times while 10 loopback addresses send 10,000 install reports a
# second, against none (see report_load.py).
set -euo pipefail
build=${1:-build/release}
exec python3 "$(dirname "$0")/report_load.py" "$build/tools/server/holdfasts-server"
