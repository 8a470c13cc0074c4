#!/usr/bin/env bash
# The main job: runs the host from its first scene, headless.
set -euo pipefail
build=${1:-build/debug}
echo "demo: the runner is not built yet"
