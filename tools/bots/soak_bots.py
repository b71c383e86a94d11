#!/usr/bin/env python3
"""A long run of N headless bots playing at random on a dedicated server over ENet.

A dedicated server (fixed seed) and N headless clients start on loopback, each client running a
`random` script of its own seed for the length of the run. Every --sample seconds the server's
resident memory and CPU time are read from /proc. After the scripts end the clients stay
connected a while (so every edit reaches them), then everyone leaves printing its world hash.
The report: the commands the server refused (its "Command ... dropped: ..." lines, by text),
the world hashes against the server's, the server's memory from the first sample with every bot
playing to the last, and its CPU per sample:

    tools/bots/soak_bots.py --bots 16 --minutes 20
    tools/bots/soak_bots.py --bots 16 --minutes 3 --keep

Standard library only; every process it starts it also stops. Loopback only.
"""

import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from measure_bots import LOOPBACK, cpu_seconds, free_port, stop

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HASH = re.compile(rb"world hash ([0-9a-f]+) over (\d+) modified chunks")
REFUSAL = re.compile(rb"Command (\S+)(?: from \S+)? dropped: ([^\n]*)")


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except (OSError, ValueError):
        pass
    return 0


def world_hash(path):
    try:
        with open(path, "rb") as f:
            found = HASH.findall(f.read())
        return found[-1][0].decode() + f" ({found[-1][1].decode()} chunks)" if found else None
    except OSError:
        return None


def run(opts):
    work = tempfile.mkdtemp(prefix="qs-soak-")
    port = free_port()
    play = int(opts.minutes * 60)
    settle = 30  # seconds connected after the scripts end, for the last edits to arrive
    procs = []
    try:
        server_out = os.path.join(work, "server.out")
        server = subprocess.Popen(
            [opts.server, "--port", str(port), "--bind", LOOPBACK, "--data-dir", os.path.join(work, "server"),
             "--seed", str(opts.seed), "--max-players", str(opts.bots), "--threads", str(opts.server_threads),
             "--discovery-port", str(free_port()), "--discovery-address", "127.255.255.255", "--world-hash",
             "--exit-after", str(int(opts.server_start + opts.bots * opts.stagger + play + 2 * settle + 20))],
            stdout=open(server_out, "wb"), stderr=subprocess.STDOUT)
        procs.append(server)
        time.sleep(opts.server_start)
        outs = []
        for i in range(opts.bots):
            script = os.path.join(work, f"bot{i}.bot")
            with open(script, "w") as f:
                f.write(f"random {opts.seed * 7919 + i + 1} {play}\n")
            out = os.path.join(work, f"bot{i}.out")
            outs.append(out)
            procs.append(subprocess.Popen(
                [opts.client, "--headless", "--connect", f"{LOOPBACK}:{port}", "--bot", script,
                 "--data-dir", os.path.join(work, f"bot{i}"), "--threads", "1", "--world-hash",
                 "--exit-after", str(int(play + settle + (opts.bots - i) * opts.stagger + 5))],
                stdout=open(out, "wb"), stderr=subprocess.STDOUT))
            time.sleep(opts.stagger)
        samples = []  # (seconds since every bot started, rss KB, server CPU % of a core over the sample)
        t0, c_prev, t_prev = time.monotonic(), cpu_seconds(server.pid), time.monotonic()
        while time.monotonic() - t0 < play and server.poll() is None:
            time.sleep(opts.sample)
            c, t = cpu_seconds(server.pid), time.monotonic()
            samples.append((t - t0, rss_kb(server.pid), 100 * (c - c_prev) / (t - t_prev)))
            print(f"{samples[-1][0]:6.0f} s  rss {samples[-1][1] / 1024:7.1f} MB  cpu {samples[-1][2]:5.1f} %",
                  file=sys.stderr, flush=True)
            c_prev, t_prev = c, t
        for p in procs[1:]:
            p.wait(timeout=play + 3 * settle)
        server.wait(timeout=3 * settle)
        refusals = collections.Counter()
        with open(server_out, "rb") as f:
            for command, why in REFUSAL.findall(f.read()):
                refusals[f"{command.decode()}: {why.decode()}"] += 1
        server_hash = world_hash(server_out)
        client_hashes = [world_hash(o) for o in outs]
        print(f"{opts.bots} bots, {opts.minutes} min, seed {opts.seed}")
        print(f"refused: {sum(refusals.values())}")
        for text, n in refusals.most_common():
            print(f"  {n} x {text}")
        equal = sum(1 for h in client_hashes if h is not None and h == server_hash)
        print(f"world hash: server {server_hash}; {equal} of {opts.bots} clients equal")
        for i, h in enumerate(client_hashes):
            if h != server_hash:
                print(f"  bot{i}: {h}")
        playing = [s for s in samples if s[0] >= opts.warmup]
        if playing:
            first, last = playing[0][1], playing[-1][1]
            print(f"server memory: {first / 1024:.1f} MB at {playing[0][0]:.0f} s, {last / 1024:.1f} MB at "
                  f"{playing[-1][0]:.0f} s ({100 * (last - first) / first:+.1f} %)")
            per_minute = collections.defaultdict(list)
            for s in playing:
                per_minute[int(s[0] // 60)].append(s[2])
            print("server CPU % of a core by minute: " +
                  " ".join(f"{sum(v) / len(v):.1f}" for _, v in sorted(per_minute.items())))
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
    p.add_argument("--bots", type=int, default=16)
    p.add_argument("--minutes", type=float, default=20, help="how long the scripts play")
    p.add_argument("--seed", type=int, default=4242, help="the island's seed (and the scripts')")
    p.add_argument("--server-threads", type=int, default=2)
    p.add_argument("--server-start", type=float, default=5, help="seconds the server has to grow its island")
    p.add_argument("--stagger", type=float, default=0.2, help="seconds between two bots' starts")
    p.add_argument("--warmup", type=float, default=60, help="seconds of play before the memory baseline")
    p.add_argument("--sample", type=float, default=10, help="seconds between two samples")
    p.add_argument("--keep", action="store_true", help="keep the logs and data folders")
    opts = p.parse_args()
    opts.minutes = opts.minutes if opts.minutes > 0 else 1
    for exe in (opts.server, opts.client):
        if not os.access(exe, os.X_OK):
            sys.exit(f"not an executable: {exe}")
    run(opts)


if __name__ == "__main__":
    main()
