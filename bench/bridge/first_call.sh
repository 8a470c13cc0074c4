#!/usr/bin/env bash
# The bridge's first call in a fresh process (the JVM library loaded, the VM started, the class found
# and called), 10 runs, beside the JDK's own launcher starting a JVM to run the same class's main
# (`java -Xshare:auto -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -cp bench-probe.jar benchprobe.BenchProbe`,
# timed around the whole process). $1 is the build folder (release).
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
bench="$build/bench/bench_bridge"
jar="$build/bench/bench-probe.jar"
[[ -x "$bench" && -f "$jar" ]] || { echo "first_call.sh: build bench_bridge in the release preset first" >&2; exit 1; }
python3 - "$bench" "$jar" << 'PY'
import statistics, subprocess, sys, time
bench, jar = sys.argv[1], sys.argv[2]
first, second, launcher = [], [], []
for _ in range(10):
    out = subprocess.run([bench, "--first-call"], capture_output=True, text=True, check=True).stdout.split()
    first.append(float(out[1])); second.append(float(out[3]))
    start = time.perf_counter()
    subprocess.run(["java", "-Xshare:auto", "-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC", "-cp", jar,
                    "benchprobe.BenchProbe"], check=True)
    launcher.append((time.perf_counter() - start) * 1000)
m = statistics.median
print(f"bridge first call (JVM loaded and started, class called): median {m(first):.1f} ms "
      f"(min {min(first):.1f}, max {max(first):.1f}); the call after it {m(second):.1f} us")
print(f"java launcher, whole process running the same class: median {m(launcher):.1f} ms; "
      f"ratio bridge/launcher {m(first) / m(launcher):.2f}")
PY
