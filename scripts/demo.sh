#!/usr/bin/env bash
# The main job: runs the host headless from its first scene.
set -euo pipefail
build=${1:-build/debug}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "demo: running the host headless on a fresh writable folder, first scene 'Sample'"
"$build/app/holdfasts" --scene Sample --until-scene Sample --data "$work/data" --timeout 30
echo "demo: the host ran its first scene and exited normally"
