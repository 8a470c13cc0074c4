#!/usr/bin/env python3
"""holdfasts-server taking install reports: the version endpoint's answer times (p50, p99) while 10
loopback addresses (127.0.0.2 ... 127.0.0.11) send 10,000 reports a second between them, against the
same server with no reports, alternated (quiet, loaded, quiet, loaded). The endpoint is probed over one
kept-alive connection, 500 requests a second; each address sends its 1,000 reports a second over 4
kept-alive connections. Prints the figures, the ratio of the p99s, and how the reports were answered
(204 kept, 429 over an address's share)."""
import json, multiprocessing as mp, os, socket, subprocess, sys, tempfile, time

server = sys.argv[1]
seconds = float(os.environ.get("SECONDS_PER_PHASE", "6"))
work = tempfile.mkdtemp(prefix="hf-reports-")
cdn = os.path.join(work, "cdn")
os.makedirs(cdn)
with open(os.path.join(cdn, "endpoint.json"), "w") as f:
    json.dump({"Android": {"version": "abc!version.txt", "url": "http://cdn", "minimumVer": 0, "permissionsVer": 0}}, f)

ENDPOINT = b'{"cmd":"version","args":{"platform":"android","install":"0123456789abcdef0123456789abcdef"}}'
REPORT = (b'{"install":"0123456789abcdef0123456789abcdef","platform":"android","channel":"","versionFile":'
          b'"abc!version.txt","outcome":"installed","reason":"","bytes":123456,"seconds":1.5}')


def request(path, body):
    return (b"POST " + path + b" HTTP/1.1\r\nHost: b\r\nContent-Type: application/json\r\nContent-Length: " +
            str(len(body)).encode() + b"\r\n\r\n" + body)


def read_answer(sock, buf):
    """One answer off a kept-alive connection; returns (status, rest of the buffer)."""
    while b"\r\n\r\n" not in buf:
        chunk = sock.recv(65536)
        if not chunk:
            raise ConnectionError("closed")
        buf += chunk
    head, _, rest = buf.partition(b"\r\n\r\n")
    status = int(head.split(b" ", 2)[1])
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    while len(rest) < length:
        rest += sock.recv(65536)
    return status, rest[length:]


def reporter(port, address, rate, until, results):
    socks = []
    for _ in range(4):
        s = socket.socket()
        s.bind((address, 0))
        s.connect(("127.0.0.1", port))
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        socks.append([s, b""])
    msg = request(b"/service/report", REPORT)
    counts = {}
    sent = 0
    start = time.monotonic()
    while time.monotonic() < until:
        # Keeps to `rate` a second: as many as are due now, spread over the connections.
        due = int((time.monotonic() - start) * rate) - sent
        for i in range(max(0, due)):
            c = socks[i % 4]
            c[0].sendall(msg)
            status, c[1] = read_answer(c[0], c[1])
            counts[status] = counts.get(status, 0) + 1
            sent += 1
        time.sleep(0.002)
    results.put((counts, sent / (time.monotonic() - start)))


def probe(port, until, results):
    s = socket.create_connection(("127.0.0.1", port))
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    msg = request(b"/service/newGameVersion/getNewVersion", ENDPOINT)
    buf = b""
    times = []
    next_at = time.monotonic()
    while time.monotonic() < until:
        t = time.perf_counter()
        s.sendall(msg)
        status, buf = read_answer(s, buf)
        if status == 200:
            times.append(time.perf_counter() - t)
        next_at += 0.002
        time.sleep(max(0.0, next_at - time.monotonic()))
    results.put(times)


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p))] * 1000


port_file = os.path.join(work, "port")
proc = subprocess.Popen([server, "--cdn", cdn, "--listen", "127.0.0.1:0", "--port-file", port_file],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    for _ in range(500):
        if os.path.exists(port_file):
            break
        time.sleep(0.01)
    port = int(open(port_file).read())
    figures = {"quiet": [], "loaded": []}
    answered = {}
    rates = []
    for phase in ("quiet", "loaded", "quiet", "loaded"):
        until = time.monotonic() + seconds
        results = mp.Queue()
        workers = [mp.Process(target=probe, args=(port, until, results))]
        if phase == "loaded":
            workers += [mp.Process(target=reporter, args=(port, f"127.0.0.{i}", 1000, until, results))
                        for i in range(2, 12)]
        for w in workers:
            w.start()
        for _ in workers:
            item = results.get()
            if isinstance(item, list):
                figures[phase] += item
            else:
                counts, rate = item
                rates.append(rate)
                for status, n in counts.items():
                    answered[status] = answered.get(status, 0) + n
        for w in workers:
            w.join()
    for phase in ("quiet", "loaded"):
        t = figures[phase]
        print(f"endpoint, {phase:6s}: {len(t):6d} requests  p50 {percentile(t, 0.5):6.3f} ms  p99 {percentile(t, 0.99):6.3f} ms")
    print(f"reports sent: {sum(rates) / 2:.0f} a second from 10 addresses; answers: " +
          ", ".join(f"{n} x {status}" for status, n in sorted(answered.items())))
    kept = sum(len(open(os.path.join(cdn, "reports", f)).readlines()) for f in os.listdir(os.path.join(cdn, "reports")))
    print(f"report lines kept: {kept}")
    ratio = percentile(figures["loaded"], 0.99) / percentile(figures["quiet"], 0.99)
    print(f"p99 loaded / quiet: {ratio:.2f} (goal: at most 2)")
finally:
    proc.terminate()
    proc.wait()
