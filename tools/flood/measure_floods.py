#!/usr/bin/env python3
"""What each hostile-peer attack costs a dedicated server, as one table.

For every attack a fresh server is started on loopback with its own data directory; once a
second the script samples its resident memory (VmRSS), its CPU time (utime + stime) and the
size of its log files; the attack (quarrystead-flood) runs for a fixed time, and a few seconds
into it a real join is timed. A row with no attack gives the reference join time.

    tools/flood/measure_floods.py                      # this tree's release build
    tools/flood/measure_floods.py --server OLD/build/release/app/quarrystead-server

Standard library only; every process it starts it also stops.
"""

import argparse
import glob
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PASSWORD = "flood-check"
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def attacks(seconds):
    """(name, flood arguments) of every attack; the packet flood keeps 50,000 packets a second."""
    return [
        ("none", None),
        ("idle 64 + 3 half-open/s", ["idle", "64", "--half-open-per-second", "3"]),
        ("idle 64, reconnecting", ["idle", "64", "--half-open-per-second", "3", "--reconnect"]),
        ("teleport every 20 ms", ["teleport", "--password", PASSWORD]),
        ("packets, unauthenticated", ["packets", "--count", str(int(50000 * seconds))]),
        ("packets, reconnecting", ["packets", "--count", str(int(50000 * seconds)), "--reconnect"]),
        ("garbage, every id", ["garbage", "--password", PASSWORD]),
        ("auth x1000", ["auth", "--count", "1000", "--password", "wrong"]),
    ]


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            # The command name may hold spaces; fields count from after its closing parenthesis.
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
    except (OSError, IndexError, ValueError):
        return 0.0


def log_files(data_dir):
    return glob.glob(os.path.join(data_dir, "logs", "server*.log"))


def log_bytes(data_dir):
    return sum(os.path.getsize(p) for p in log_files(data_dir) if os.path.exists(p))


def log_lines(data_dir):
    lines = errors = 0
    for p in log_files(data_dir):
        with open(p, "rb") as f:
            for line in f:
                lines += 1
                if b"] [error] " in line or b"] [critical] " in line:
                    errors += 1
    return lines, errors


class Sampler(threading.Thread):
    """Once a second: (time, RSS KiB, CPU seconds, log bytes) of the server."""

    def __init__(self, pid, data_dir):
        super().__init__(daemon=True)
        self.pid, self.data_dir = pid, data_dir
        self.samples = []
        self._stop_event = threading.Event()

    def sample(self):
        self.samples.append((time.monotonic(), rss_kib(self.pid), cpu_seconds(self.pid), log_bytes(self.data_dir)))

    def run(self):
        while not self._stop_event.is_set():
            self.sample()
            self._stop_event.wait(1.0)

    def stop(self):
        self._stop_event.set()
        self.join()
        self.sample()


def run_flood(flood, port, args, timeout):
    cmd = [flood, "--port", str(port)] + args
    try:
        out = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
        return out.returncode, out.stdout.strip() or out.stderr.strip()
    except subprocess.TimeoutExpired:
        return -1, "timed out"


def timed_join(flood, port, wait):
    code, text = run_flood(flood, port, ["--password", PASSWORD, "--seconds", str(wait), "join"], wait + 10)
    fields = dict(kv.split("=", 1) for kv in text.split() if "=" in kv)
    return code == 0, float(fields.get("seconds", "nan")), fields.get("reason", "")


def start_server(server, port, data_dir):
    out = open(os.path.join(data_dir, "stdout.txt"), "wb")
    proc = subprocess.Popen([server, "--port", str(port), "--data-dir", data_dir, "--password", PASSWORD],
                            stdout=out, stderr=subprocess.STDOUT)
    out.close()
    return proc


def stop_server(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def measure(name, flood_args, opts, port):
    data_dir = tempfile.mkdtemp(prefix="qs-flood-")
    proc = start_server(opts.server, port, data_dir)
    try:
        # Ready once a player can join: the world exists and the port answers.
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and proc.poll() is None:
            if timed_join(opts.flood, port, 2)[0]:
                break
            time.sleep(0.5)
        else:
            raise RuntimeError(f"server never took a player (exit {proc.poll()}); see {data_dir}")
        time.sleep(1)  # let the warm-up player's goodbye settle
        sampler = Sampler(proc.pid, data_dir)
        sampler.sample()
        start_lines = log_lines(data_dir)
        sampler.start()
        t0 = time.monotonic()
        attack = None
        if flood_args:
            attack = subprocess.Popen([opts.flood, "--port", str(port), "--seconds", str(opts.seconds)] + flood_args,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        time.sleep(min(opts.join_after, opts.seconds / 2))
        joined, join_s, reason = timed_join(opts.flood, port, opts.join_wait)
        result = ""
        if attack:
            try:
                result = attack.communicate(timeout=opts.seconds + 30)[0].strip()
            except subprocess.TimeoutExpired:
                attack.kill()
                result = attack.communicate()[0].strip()
        else:
            time.sleep(max(0.0, opts.seconds - (time.monotonic() - t0)))
        t1 = time.monotonic()
        attack_samples = list(sampler.samples)
        time.sleep(opts.settle)  # what the server keeps once the attacker is gone
        sampler.stop()
        alive = proc.poll() is None
        # Info lines sit in the logger's buffer until a warning or the exit: count after the stop.
        stop_server(proc)
        first, last = sampler.samples[0], attack_samples[-1]
        end_lines = log_lines(data_dir)
        return {
            "attack": name,
            "rss_start": first[1] / 1024,
            "rss_peak": max(s[1] for s in sampler.samples) / 1024,
            "rss_final": sampler.samples[-1][1] / 1024,
            "cpu": 100 * (last[2] - first[2]) / max(1e-6, last[0] - first[0]),
            "log_rate": (log_bytes(data_dir) - first[3]) / max(1e-6, t1 - t0),
            "lines": end_lines[0] - start_lines[0],
            "errors": end_lines[1] - start_lines[1],
            "joined": joined,
            "join_s": join_s,
            "reason": reason,
            "seconds": t1 - t0,
            "flood": result,
            "alive": alive,
        }
    finally:
        stop_server(proc)
        if not opts.keep:
            subprocess.run(["rm", "-rf", data_dir])


def human_rate(b):
    for unit in ("B", "KiB", "MiB"):
        if b < 1024 or unit == "MiB":
            return f"{b:.0f} {unit}/s" if unit == "B" else f"{b:.1f} {unit}/s"
        b /= 1024


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--server", default=os.path.join(ROOT, "build/release/app/quarrystead-server"))
    p.add_argument("--flood", default=os.path.join(ROOT, "build/release/tools/flood/quarrystead-flood"))
    p.add_argument("--seconds", type=float, default=15, help="length of each attack")
    p.add_argument("--join-after", type=float, default=3, help="seconds into an attack the join starts")
    p.add_argument("--join-wait", type=float, default=10, help="seconds the join waits for its player")
    p.add_argument("--settle", type=float, default=5, help="seconds sampled after an attack, for the final RSS")
    p.add_argument("--port", type=int, default=0, help="server UDP port (0: a random one)")
    p.add_argument("--only", help="comma-separated attack names (substring match) to run")
    p.add_argument("--keep", action="store_true", help="keep each server's data directory")
    opts = p.parse_args()
    for exe in (opts.server, opts.flood):
        if not os.access(exe, os.X_OK):
            sys.exit(f"not an executable: {exe}")
    port = opts.port or random.randint(42000, 52000)
    rows = []
    for name, args in attacks(opts.seconds):
        if opts.only and not any(w in name for w in opts.only.split(",")):
            continue
        print(f"... {name}", file=sys.stderr, flush=True)
        rows.append(measure(name, args, opts, port))
        port += 1  # the old server's port may linger a moment
    print(f"server: {opts.server}")
    print(f"{opts.seconds:.0f} s per attack, join {opts.join_after:.0f} s into it, final RSS {opts.settle:.0f} s after; "
          "log bytes, lines and errors: from the attack's start to the server's exit (log per second of attack)")
    header = ("attack", "RSS start/peak/final MiB", "CPU % core", "log", "lines", "errors", "join")
    table = [header]
    for r in rows:
        join = f"{r['join_s']:.2f} s" if r["joined"] else f"FAILED ({r['reason']}, {r['join_s']:.1f} s)"
        table.append((r["attack"], f"{r['rss_start']:.0f} / {r['rss_peak']:.0f} / {r['rss_final']:.0f}",
                      f"{r['cpu']:.0f}", human_rate(r["log_rate"]), str(r["lines"]), str(r["errors"]), join))
    widths = [max(len(row[i]) for row in table) for i in range(len(header))]
    for i, row in enumerate(table):
        print("| " + " | ".join(c.ljust(w) for c, w in zip(row, widths)) + " |")
        if i == 0:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        if r["flood"]:
            print(f"{r['attack']}: {r['flood']}{'' if r['alive'] else ' (server exited!)'}")


if __name__ == "__main__":
    main()
