#!/usr/bin/env bash
# What compressed files and deltas save on the wire, and how fast the host applies a delta, against the
# zstd program in the same run:
#   1. the sample game with one script line changed (published after the unchanged one): the changed
#      files' plain bytes, what the host fetches with deltas, their zstd frames, and `zstd -19` of the
#      same files;
#   2. the same with a 2 MiB bundle of which 1% of the bytes change (1,310 runs of 16 bytes);
#   3. a delta applied to a 64 MiB file: the host's applier (bench/delta_apply) against
#      `zstd -d --patch-from`, whole process against whole process, alternated ROUNDS times (default 7)
#      on tmpfs (/dev/shm) and on the disk of the temporary folder; MB/s of output, medians.
# $1 is the build folder (release).
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
tool="$build/tools/content/holdfasts-content"
apply="$build/bench/delta_apply"
for exe in "$tool" "$apply"; do
  [[ -x "$exe" ]] || { echo "delivery_vs_zstd.sh: $exe is missing (build the release preset)" >&2; exit 1; }
done
command -v zstd > /dev/null || { echo "delivery_vs_zstd.sh: skipped: zstd is not installed (apt-get install zstd)"; exit 0; }
work=$(mktemp -d -t holdfasts-bench-delivery-XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 - "$root" "$work" "$tool" "$apply" << 'PY'
import os, random, shutil, statistics, subprocess, sys, tempfile, time, json

root, work, tool, apply_exe = sys.argv[1:5]

def publish_pair(name, change, extra=None):
    a, b, cdn = f"{work}/{name}-a", f"{work}/{name}-b", f"{work}/{name}-cdn"
    shutil.copytree(f"{root}/content", a)
    if extra:
        extra(a)
    shutil.copytree(a, b)
    change(b)
    for label, src in (("1.0.0", a), ("1.0.1", b)):
        subprocess.run([tool, "build", src, f"{src}-out", "--version", label], check=True, stdout=subprocess.DEVNULL)
        out = subprocess.run([tool, "publish", f"{src}-out", cdn, "--platform", "Android", "--json"], check=True,
                             capture_output=True, text=True).stdout
    lists = []
    for src in (a, b):
        lists.append({l.split("|")[0]: l.split("|")[1] for l in open(f"{src}-out/AssetBundles/MD5File.bytes") if "|" in l})
    platform = f"{cdn}/AssetBundles/Android"
    plain = wire = frames = cli = 0
    for file, md5 in lists[1].items():
        old = lists[0].get(file)
        if old == md5:
            continue
        folder, _, base = file.rpartition("/")
        prefix = folder + "/" if folder else ""
        path = f"{b}-out/AssetBundles/{file}"
        plain += os.path.getsize(path)
        frame = os.path.getsize(f"{platform}/{prefix}{md5}!{base}.zst")
        frames += frame
        delta = f"{platform}/{prefix}{old}-{md5}!{base}.zpatch"
        wire += os.path.getsize(delta) if old and os.path.exists(delta) else frame
        cli += len(subprocess.run(["zstd", "-19", "-c", "-q", path], check=True, capture_output=True).stdout)
    print(f"{name}: changed files {plain} bytes; with deltas {wire} bytes ({100.0 * wire / plain:.2f}% of them, goal <= 5%)")
    print(f"{name}: zstd frames {frames} bytes, zstd -19 {cli} bytes ({frames / cli:.3f}x, goal <= 1.01x)")

def one_line(b):
    path = f"{b}/GameScripts/Lumo/Config.lua.txt"
    text = open(path, encoding="utf-8").read()
    open(path, "w", encoding="utf-8").write(text.replace('contentVersion = "A"', 'contentVersion = "B"', 1))

publish_pair("one script line", one_line)

rng = random.Random(7)
words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(3, 9))) for _ in range(4000)]
def big_bundle(a):
    os.makedirs(f"{a}/Big")
    data = bytearray()
    while len(data) < 2 * 1024 * 1024:
        data += rng.choice(words) + (b" " if rng.random() < 0.9 else bytes([rng.randrange(256)]))
    open(f"{a}/Big/blob.bytes", "wb").write(bytes(data[:2 * 1024 * 1024]))
def one_percent(b):
    data = bytearray(open(f"{b}/Big/blob.bytes", "rb").read())
    for _ in range(1310):
        at = rng.randrange(len(data) - 16)
        data[at:at + 16] = bytes(rng.randrange(256) for _ in range(16))
    open(f"{b}/Big/blob.bytes", "wb").write(bytes(data))
publish_pair("2 MiB bundle, 1% changed", one_percent, big_bundle)

# 3. Applying a delta to 64 MiB.
reference = bytearray()
while len(reference) < 64 * 1024 * 1024:
    reference += rng.choice(words) + b" "
reference = bytes(reference[:64 * 1024 * 1024])
target = bytearray(reference)
for _ in range(5000):
    at = rng.randrange(len(target) - 64)
    target[at:at + 64] = bytes(rng.randrange(97, 123) for _ in range(64))
rounds = int(os.environ.get("ROUNDS", "7"))
places = [("disk", work)]
if os.path.isdir("/dev/shm"):
    places.insert(0, ("tmpfs", tempfile.mkdtemp(prefix="holdfasts-bench-delivery-", dir="/dev/shm")))
try:
    for place, folder in places:
        open(f"{folder}/ref", "wb").write(reference)
        open(f"{folder}/new", "wb").write(bytes(target))
        subprocess.run(["zstd", "-q", "-f", "-3", "--patch-from", f"{folder}/ref", f"{folder}/new", "-o", f"{folder}/delta"],
                       check=True, stderr=subprocess.DEVNULL)
        size = len(target)
        times = {"holdfasts": [], "zstd": []}
        for _ in range(rounds):
            for who in ("holdfasts", "zstd"):
                out = f"{folder}/out-{who}"
                argv = ([apply_exe, f"{folder}/ref", f"{folder}/delta", out] if who == "holdfasts" else
                        ["zstd", "-q", "-f", "-d", "--patch-from", f"{folder}/ref", f"{folder}/delta", "-o", out])
                start = time.perf_counter()
                subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
                times[who].append(time.perf_counter() - start)
                if open(out, "rb").read() != bytes(target):
                    sys.exit(f"delivery_vs_zstd.sh: {who} gave other bytes")
                os.remove(out)
        median = {who: statistics.median(t) for who, t in times.items()}
        delta = os.path.getsize(f"{folder}/delta")
        for who in ("holdfasts", "zstd"):
            print(f"{place}: delta applied to 64 MiB ({delta} bytes of delta): {who} {size / median[who] / 1e6:.0f} MB/s "
                  f"of output (median of {rounds}, whole process)")
        print(f"{place}: holdfasts / zstd: {median['zstd'] / median['holdfasts']:.2f}x zstd's speed (goal: >= 500 MB/s)")
finally:
    for place, folder in places:
        if place == "tmpfs":
            shutil.rmtree(folder, ignore_errors=True)
PY
