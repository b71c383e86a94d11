#!/usr/bin/env python3
"""What a dedicated server sends each bot, and the CPU it spends, with N headless bots playing.

A dedicated server (fixed seed) and N headless clients start on loopback; each client runs a
`random` script of its own seed. Every client joins through a small UDP relay in this script,
which counts the datagrams the server sends to that client (ENet's packets, headers included:
what the wire carries). Once every bot plays, the relay's counts and the server's CPU time
(utime + stime from /proc) are sampled over a window, and one line per run is printed:

    tools/bots/measure_bots.py --bots 16 --bots 64
    tools/bots/measure_bots.py --bots 16 --server OLD/quarrystead-server --client OLD/quarrystead

Standard library only; every process it starts it also stops. Loopback only.
"""

import argparse
import os
import random
import selectors
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
LOOPBACK = "127.0.0.1"


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
    except (OSError, IndexError, ValueError):
        return 0.0


class Relay(threading.Thread):
    """One loopback UDP port per bot, each forwarding to the server through a socket of its own."""

    def __init__(self, server_port, count):
        super().__init__(daemon=True)
        self.server = (LOOPBACK, server_port)
        self.selector = selectors.DefaultSelector()
        self.ports, self.to_bot = [], [0] * count
        self._lock = threading.Lock()
        self._stop_event = threading.Event()
        for i in range(count):
            front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            front.bind((LOOPBACK, 0))
            back = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            back.bind((LOOPBACK, 0))
            back.connect(self.server)
            for s in (front, back):
                s.setblocking(False)
                s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 21)
            state = {"i": i, "front": front, "back": back, "bot": None}
            self.selector.register(front, selectors.EVENT_READ, ("front", state))
            self.selector.register(back, selectors.EVENT_READ, ("back", state))
            self.ports.append(front.getsockname()[1])

    def counts(self):
        with self._lock:
            return list(self.to_bot)

    def run(self):
        while not self._stop_event.is_set():
            for key, _ in self.selector.select(timeout=0.2):
                side, st = key.data
                try:
                    if side == "front":
                        data, addr = st["front"].recvfrom(65536)
                        st["bot"] = addr
                        st["back"].send(data)
                    else:
                        data = st["back"].recv(65536)
                        if st["bot"]:
                            st["front"].sendto(data, st["bot"])
                            with self._lock:
                                self.to_bot[st["i"]] += len(data)
                except (BlockingIOError, ConnectionRefusedError):
                    pass

    def stop(self):
        self._stop_event.set()
        self.join()


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind((LOOPBACK, 0))
        return s.getsockname()[1]


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def count_in_logs(paths, text):
    n = 0
    for p in paths:
        try:
            with open(p, "rb") as f:
                n += f.read().count(text.encode())
        except OSError:
            pass
    return n


def measure(bots, opts):
    work = tempfile.mkdtemp(prefix="qs-bots-")
    port = free_port()
    procs = []
    try:
        server = subprocess.Popen(
            [opts.server, "--port", str(port), "--data-dir", os.path.join(work, "server"), "--seed", str(opts.seed),
             "--max-players", str(bots), "--threads", "1", "--discovery-port", str(free_port()),
             "--discovery-address", "127.255.255.255"],
            stdout=open(os.path.join(work, "server.out"), "wb"), stderr=subprocess.STDOUT)
        procs.append(server)
        time.sleep(opts.server_start)
        relay = Relay(port, bots)
        relay.start()
        play = opts.warmup + opts.window + 30
        logs = []
        for i in range(bots):
            script = os.path.join(work, f"bot{i}.bot")
            with open(script, "w") as f:
                f.write(f"random {i + 1} {play:.0f}\n")
            out = os.path.join(work, f"bot{i}.out")
            logs.append(out)
            procs.append(subprocess.Popen(
                [opts.client, "--headless", "--connect", f"{LOOPBACK}:{relay.ports[i]}", "--bot", script,
                 "--data-dir", os.path.join(work, f"bot{i}"), "--threads", "1", "--exit-after", str(play + 30)],
                stdout=open(out, "wb"), stderr=subprocess.STDOUT))
            time.sleep(opts.stagger)
        # Info lines wait in the logger's buffer: whether each bot played is read after the stop.
        time.sleep(opts.warmup)
        c0, b0, t0 = cpu_seconds(server.pid), relay.counts(), time.monotonic()
        time.sleep(opts.window)
        c1, b1, t1 = cpu_seconds(server.pid), relay.counts(), time.monotonic()
        alive = sum(1 for p in procs[1:] if p.poll() is None)
        relay.stop()
        for p in reversed(procs):
            stop(p)
        started = sum(1 for p in logs if count_in_logs([p], "Bot: ") > 0)
        seconds = t1 - t0
        per_client = [(b - a) / seconds for a, b in zip(b0, b1)]
        return {
            "bots": bots,
            "playing": started,
            "alive": alive,
            "kb_per_client": sum(per_client) / len(per_client) / 1000,
            "kb_max": max(per_client) / 1000,
            "cpu": 100 * (c1 - c0) / seconds,
            "seconds": seconds,
        }
    finally:
        for p in reversed(procs):
            stop(p)
        if opts.keep:
            print(f"kept {work}", file=sys.stderr)
        else:
            shutil.rmtree(work, ignore_errors=True)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--server", default=os.path.join(ROOT, "build/release/app/quarrystead-server"))
    p.add_argument("--client", default=os.path.join(ROOT, "build/release/app/quarrystead"))
    p.add_argument("--bots", type=int, action="append", help="bots of one run (repeat for several runs)")
    p.add_argument("--seed", type=int, default=42, help="the island's seed")
    p.add_argument("--server-start", type=float, default=5, help="seconds the server has to grow its island")
    p.add_argument("--stagger", type=float, default=0.1, help="seconds between two bots' starts")
    p.add_argument("--warmup", type=float, default=30, help="seconds from the last bot's start to the window")
    p.add_argument("--window", type=float, default=30, help="seconds measured")
    p.add_argument("--keep", action="store_true", help="keep the logs and data folders")
    opts = p.parse_args()
    for exe in (opts.server, opts.client):
        if not os.access(exe, os.X_OK):
            sys.exit(f"not an executable: {exe}")
    random.seed(opts.seed)
    print(f"server: {opts.server}\nclient: {opts.client}")
    for n in opts.bots or [16]:
        print(f"... {n} bots", file=sys.stderr, flush=True)
        r = measure(n, opts)
        print(f"{r['bots']} bots ({r['playing']} played their script, {r['alive']} ran to the end): "
              f"{r['kb_per_client']:.1f} KB/s per client (highest {r['kb_max']:.1f}), "
              f"server CPU {r['cpu']:.1f} % of a core, over {r['seconds']:.0f} s", flush=True)


if __name__ == "__main__":
    main()
