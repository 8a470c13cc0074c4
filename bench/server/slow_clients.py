#!/usr/bin/env python3
"""holdfasts-server under idle and slow clients: the time a legitimate endpoint request and a 16 KiB
file take with nobody else connected, then with 500 connections open from other loopback addresses
that send nothing, then with 500 that drip a request a byte a second. Times are curl's, best of 5."""
import json, os, socket, subprocess, sys, tempfile, threading, time

server = sys.argv[1]
work = tempfile.mkdtemp(prefix="hf-slow-")
cdn = os.path.join(work, "cdn")
os.makedirs(os.path.join(cdn, "AssetBundles", "Android"))
with open(os.path.join(cdn, "AssetBundles", "Android", "file.bin"), "wb") as f:
    f.write(os.urandom(16 * 1024))
with open(os.path.join(cdn, "endpoint.json"), "w") as f:
    json.dump({"Android": {"version": "abc!version.txt", "url": "", "minimumVer": 0, "permissionsVer": 0}}, f)
body = os.path.join(work, "body.json")
with open(body, "w") as f:
    f.write('{"cmd":"version","args":{"platform":"android"}}')

port_file = os.path.join(work, "port")
proc = subprocess.Popen([server, "--cdn", cdn, "--static", "--listen", "127.0.0.1:0", "--port-file", port_file],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    for _ in range(200):
        if os.path.exists(port_file):
            break
        time.sleep(0.01)
    port = int(open(port_file).read())

    def curl_time(args):
        best = None
        for _ in range(5):
            out = subprocess.run(["curl", "-s", "-o", "/dev/null", "-m", "15", "-w", "%{http_code} %{time_total}"] + args,
                                 capture_output=True, text=True).stdout.split()
            t = float(out[1]) if out and out[0] in ("200",) else float("inf")
            best = t if best is None else min(best, t)
        return best

    def measure(label):
        e = curl_time(["-X", "POST", "--data-binary", "@" + body,
                       f"http://127.0.0.1:{port}/service/newGameVersion/getNewVersion"])
        g = curl_time([f"http://127.0.0.1:{port}/AssetBundles/Android/file.bin"])
        print(f"{label:40s} endpoint {e * 1000:8.1f} ms   16 KiB file {g * 1000:8.1f} ms")

    measure("no other clients")
    for mode in ("idle", "drip"):
        socks = []
        for i in range(500):
            s = socket.socket()
            s.bind((f"127.0.0.{2 + i % 200}", 0))
            s.connect(("127.0.0.1", port))
            socks.append(s)
        stop = threading.Event()
        def drip():
            msg = b"GET /AssetBundles/Android/file.bin HTTP/1.1\r\nHost: x\r\n"
            k = 0
            while not stop.is_set():
                for s in socks:
                    try:
                        s.send(msg[k % len(msg):k % len(msg) + 1])
                    except OSError:
                        pass
                k += 1
                stop.wait(1)
        if mode == "drip":
            threading.Thread(target=drip, daemon=True).start()
        time.sleep(1.5)
        measure(f"500 {'idle' if mode == 'idle' else '1-byte-per-second'} connections")
        stop.set()
        for s in socks:
            s.close()
finally:
    proc.terminate()
    proc.wait()
