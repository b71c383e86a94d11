#!/usr/bin/env python3
"""Soak: a dedicated server and N headless bots in random mode for T minutes, all on loopback.

At the end every bot's terrain is compared with the server's, chunk by chunk wherever both hold
the chunk (--chunk-hashes; a client holds the chunks it has grown, with every edit of them), and
its --world-hash line with the server's; one report says how it went: crashes, disconnects,
desyncs (bots holding a chunk whose content differs from the server's), the server's frame time
median and 99th percentile over the whole run, its memory growth beside the chunks it holds, its
CPU over the run, what its metrics say it refused and every refusal line it logged ("Command X
dropped: why", by text: every bot plays fair, so each one is a fair client refused). Run through
scripts/soak.sh, which builds the programs first.

    scripts/soak.sh [--bots 32] [--minutes 30] [--bin build/release/app]
"""
import argparse
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request


def free_port(kind):
    s = socket.socket(socket.AF_INET, kind)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def metric(port, name):
    try:
        text = urllib.request.urlopen(f"http://127.0.0.1:{port}/metrics", timeout=2).read().decode()
        m = re.search(r"^quarrystead_" + name + r" (\S+)$", text, re.M)
        return float(m.group(1)) if m else None
    except Exception:
        return None


def wait_for(path, pattern, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        with open(path, errors="replace") as f:
            m = re.search(pattern, f.read())
        if m:
            return m
        time.sleep(0.2)
    return None


def chunk_hashes(path):
    try:
        with open(path) as f:
            return {tuple(line.split()[:3]): line.split()[4] for line in f if len(line.split()) == 5}
    except OSError:
        return None


def world_hash(path):
    with open(path, errors="replace") as f:
        m = re.search(r"^world hash ([0-9a-f]{16}) over (\d+) modified chunks", f.read(), re.M)
    return (m.group(1), int(m.group(2))) if m else None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bots", type=int, default=32)
    ap.add_argument("--minutes", type=float, default=30)
    ap.add_argument("--bin", default="build/release/app", help="folder of quarrystead and quarrystead-server")
    ap.add_argument("--seed", type=int, default=777, help="the island's seed")
    ap.add_argument("--settle", type=float, default=15, help="seconds between the bots' last action and the stop")
    ap.add_argument("--keep", action="store_true", help="keep the run's folder (logs, saves)")
    a = ap.parse_args()

    run = tempfile.mkdtemp(prefix="qs-soak-")
    seconds = a.minutes * 60
    game_port = 0
    discovery = free_port(socket.SOCK_DGRAM)
    metrics = free_port(socket.SOCK_STREAM)
    server_log = os.path.join(run, "server.out")
    server = subprocess.Popen(
        [os.path.join(a.bin, "quarrystead-server"), "--data-dir", os.path.join(run, "server"), "--port", str(game_port),
         "--seed", str(a.seed), "--world-hash", "--chunk-hashes", os.path.join(run, "server.chunks"), "--max-players", str(a.bots + 8), "--threads", "2",
         "--discovery-port", str(discovery), "--discovery-address", "127.255.255.255", "--metrics-port", str(metrics),
         "--save-interval", "60", "--exit-after", str(seconds + 600)],
        stdin=subprocess.DEVNULL, stdout=open(server_log, "w"), stderr=subprocess.STDOUT)
    m = wait_for(server_log, r"Server listening on port (\d+)", 60)
    if not m:
        print("the server did not start; see", server_log)
        server.kill()
        return 1
    address = f"127.0.0.1:{m.group(1)}"
    print(f"soak: {a.bots} bots for {a.minutes:g} minutes on {address}; logs in {run}", flush=True)

    # Newcomers from one address are let in a few at a time: the bots arrive one after another.
    bots = []
    for i in range(a.bots):
        script = os.path.join(run, f"bot{i}.bot")
        with open(script, "w") as f:
            f.write("wait 3\n")
            left = max(10.0, seconds - a.settle - 3 - i * 0.7)
            n = 0
            while left > 0:
                part = min(left, 3600)
                f.write(f"random {1000 + i * 100 + n} {part:.1f}\n")
                left -= part
                n += 1
        log = os.path.join(run, f"bot{i}.out")
        p = subprocess.Popen(
            [os.path.join(a.bin, "quarrystead"), "--headless", "--connect", address, "--bot", script, "--world-hash",
             "--chunk-hashes", os.path.join(run, f"bot{i}.chunks"),
             "--threads", "1", "--data-dir", os.path.join(run, f"bot{i}"), "--exit-after", str(seconds + 300)],
            stdin=subprocess.DEVNULL, stdout=open(log, "w"), stderr=subprocess.STDOUT)
        bots.append((p, log))
        time.sleep(0.7)

    start = time.time()
    samples = []
    table = []  # (seconds, RSS KiB, chunks loaded, chunks modified, CPU % of a core since the last row) every half minute
    early = {}
    cpu_at = (start, cpu_seconds(server.pid))
    while time.time() - start < seconds - a.bots * 0.7:
        samples.append((time.time() - start, rss_kib(server.pid)))
        if not table or samples[-1][0] - table[-1][0] >= 30:
            now, cpu = time.time(), cpu_seconds(server.pid)
            busy = 100 * (cpu - cpu_at[1]) / (now - cpu_at[0]) if cpu is not None and cpu_at[1] is not None and now > cpu_at[0] else 0
            cpu_at = (now, cpu)
            table.append((samples[-1][0], samples[-1][1], metric(metrics, "chunks_loaded"), metric(metrics, "chunks_modified"), busy))
        for i, (p, _) in enumerate(bots):
            if i not in early and p.poll() is not None:
                early[i] = p.returncode
                print(f"soak: bot {i} ended early with {p.returncode}", flush=True)
        if server.poll() is not None:
            print(f"soak: the server ended early with {server.returncode}", flush=True)
            break
        time.sleep(5)

    refused = ""
    try:
        text = urllib.request.urlopen(f"http://127.0.0.1:{metrics}/metrics", timeout=5).read().decode()
        picks = ["messages_dropped_total", "commands_dropped_total", "poses_refused_total", "players", "chunks_modified"]
        def value(name):
            found = re.search(r"^quarrystead_" + name + r" (\S+)$", text, re.M)
            return found.group(1) if found else "?"
        refused = ", ".join(f"{k} {value(k)}" for k in picks)
        closed = re.findall(r'^quarrystead_connections_closed_total\{reason="(\w+)"\} (\S+)$', text, re.M)
        refused += "; closed " + (", ".join(f"{r} {n}" for r, n in closed if n != "0") or "none")
    except Exception as e:  # the report goes on without the metrics
        refused = f"(metrics not read: {e})"

    for p, _ in bots:
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
    codes = [p.wait(timeout=120) for p, _ in bots]
    server.send_signal(signal.SIGTERM)
    server_code = server.wait(timeout=300)

    crashes = [i for i, c in enumerate(codes) if c < 0 or c > 2] + (["server"] if server_code != 0 else [])
    disconnects = sorted(early)
    expected = world_hash(server_log)
    same_hash = sum(1 for _, log in bots if world_hash(log) == expected)
    server_chunks = chunk_hashes(os.path.join(run, "server.chunks")) or {}
    desyncs, differing, compared = [], 0, 0
    for i in range(len(bots)):
        mine = chunk_hashes(os.path.join(run, f"bot{i}.chunks"))
        if mine is None:
            desyncs.append(i)
            continue
        both = [c for c in mine if c in server_chunks]
        compared += len(both)
        bad = [c for c in both if mine[c] != server_chunks[c]]
        differing += len(bad)
        if bad:
            desyncs.append(i)
    with open(server_log, errors="replace") as f:
        out = f.read()
    frames = re.search(r"Frame time over (\d+) frames: median ([\d.]+) ms, p99 ([\d.]+) ms, longest ([\d.]+) ms", out)
    left_early = len(re.findall(r"Client disconnected", out[: out.find("Server stopped")] if "Server stopped" in out else out))

    rss = [(t, r) for t, r in samples if r]
    # Memory after everyone joined and the island around them grew, against the end of the run.
    base = next((r for t, r in rss if t >= min(120, seconds / 5)), rss[0][1] if rss else 0)
    end = sorted(r for _, r in rss[-3:])[len(rss[-3:]) // 2] if rss else 0
    growth = (end - base) * 100.0 / base if base else 0

    print(f"bots {a.bots}, minutes {a.minutes:g}, server exit {server_code}")
    print(f"crashes {len(crashes)} {crashes if crashes else ''}".rstrip())
    print(f"disconnects {len(disconnects)} {disconnects if disconnects else ''}".rstrip())
    print(f"desyncs {len(desyncs)} {desyncs if desyncs else ''}".rstrip() +
          f" ({differing} of {compared} chunks held by a bot and the server differ)")
    print(f"world hash {expected[0] if expected else '?'} over {expected[1] if expected else '?'} modified chunks; "
          f"{same_hash} of {len(bots)} bots print the same line (a bot holds the edits of the chunks it has grown)")
    if frames:
        print(f"server frames {frames.group(1)}: median {frames.group(2)} ms, p99 {frames.group(3)} ms, "
              f"longest {frames.group(4)} ms")
    print(f"server memory {base / 1024:.1f} MiB after {min(120, seconds / 5):.0f} s -> {end / 1024:.1f} MiB at the end: "
          f"growth {growth:.1f} %")
    print(f"server metrics at the end: {refused}")
    step = max(1, len(table) // 8)
    print("server over the run (s, RSS MiB, chunks loaded, chunks modified, CPU % of a core): " +
          "; ".join(f"{t:.0f} {r / 1024 if r else 0:.1f} {c or 0:.0f} {m or 0:.0f} {u:.0f}" for t, r, c, m, u in table[::step]))
    refusals = {}
    for command, why in re.findall(r"Command (\S+)(?: from \S+)? dropped: ([^\n]*)", out):
        refusals[f"{command}: {why}"] = refusals.get(f"{command}: {why}", 0) + 1
    print(f"refusals logged {sum(refusals.values())}" + "".join(
        f"\n  {n} x {text}" for text, n in sorted(refusals.items(), key=lambda kv: -kv[1])))
    print(f"connections the server saw go (bots leaving at the end included): {left_early}")
    if not a.keep and not crashes and not desyncs and not disconnects:
        subprocess.run(["rm", "-rf", run])
    else:
        print("logs kept in", run)
    return 0 if not crashes and not desyncs and not disconnects else 1


if __name__ == "__main__":
    sys.exit(main())
