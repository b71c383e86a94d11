#!/usr/bin/env bash
# A dedicated server and bots in network namespaces this test makes, joined by a wire that loses
# and delays packets: nftables drops LOSS % of the UDP packets each namespace receives, and a VDE
# wire filter delays every frame DELAY ms each way. The bots join, make a burst of edits and stay;
# the test checks that every bot stayed connected and that every bot's terrain ends equal to the
# server's, and prints how long after the last edit the terrain converged.
#   tests/e2e/lossy_network.sh BIN_DIR   (QS_LOSSY_BOTS, QS_LOSSY_LOSS, QS_LOSSY_DELAY set the run)
# The suite's run is 5 % and 50 ms each way with three bots; the figures' run is
#   QS_LOSSY_BOTS=8 QS_LOSSY_LOSS=10 QS_LOSSY_DELAY=100 tests/e2e/lossy_network.sh build/release/app
# where ENet's peer timeout drops a bot now and then (five lost resends of one packet in a row).
# It needs root (namespaces, taps), nftables, vde-switch and vde-wirefilter; without them it
# says why and ends with 77, which ctest counts as skipped. Addresses: 198.51.100.1 and .2
# (TEST-NET-2), inside the namespaces only: the namespaces have no other link.
set -uo pipefail
bin=${1:?the folder of quarrystead and quarrystead-server}
bots=${QS_LOSSY_BOTS:-3}
loss=${QS_LOSSY_LOSS:-5}
delay=${QS_LOSSY_DELAY:-50}
skip() { echo "SKIPPED: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
for tool in ip nft vde_switch wirefilter python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs nftables, vde-switch, vde-wirefilter)"
done
[ -c /dev/net/tun ] || skip "no /dev/net/tun for the wire's taps"

id=$$
W=qsw$id S=qss$id C=qsc$id
run=$(mktemp -d /tmp/qs-lossy-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  for ns in $S $C $W; do
    for p in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$p" 2>/dev/null; done
  done
  sleep 0.2
  for ns in $S $C $W; do ip netns del "$ns" 2>/dev/null; done
  [ "${QS_LOSSY_KEEP:-0}" = 1 ] || rm -rf "$run"
}
trap cleanup EXIT

ip netns add $W 2>/dev/null || skip "ip netns add is not allowed here"
ip netns add $S && ip netns add $C || skip "ip netns add is not allowed here"
set -e
for ns in $W $S $C; do ip -n $ns link set lo up; done
ip -n $W tuntap add tA mode tap 2>/dev/null || skip "no tap devices in a namespace here"
ip -n $W tuntap add tB mode tap
ip -n $W link add bS type bridge
ip -n $W link add bC type bridge
ip link add vS0 netns $S type veth peer name vS1 netns $W
ip link add vC0 netns $C type veth peer name vC1 netns $W
ip -n $W link set vS1 master bS && ip -n $W link set tA master bS
ip -n $W link set vC1 master bC && ip -n $W link set tB master bC
for l in tA tB bS bC vS1 vC1; do ip -n $W link set $l up; done
ip -n $S addr add 198.51.100.1/24 dev vS0 && ip -n $S link set vS0 up
ip -n $C addr add 198.51.100.2/24 dev vC0 && ip -n $C link set vC0 up
# The delay: a hub on tap A and a wire filter between it and tap B, both ways.
ip netns exec $W vde_switch --daemon --hub --tap tA --sock "$run/sw" --pidfile "$run/sw.pid" </dev/null >"$run/sw.log" 2>&1
sleep 0.5
ip netns exec $W setsid -f sh -c "sleep infinity | wirefilter -v $run/sw:tap://tB -d $delay" </dev/null >"$run/wf.log" 2>&1
# The loss: each side drops a share of the UDP it receives, as a lossy path would.
for ns in $S $C; do
  ip netns exec $ns nft -f - <<EOF || skip "nftables rules cannot be set in a namespace here"
table inet qsloss {
  chain in { type filter hook input priority 0; policy accept; meta l4proto udp numgen random mod 100 < $loss drop; }
}
EOF
done
set +e

hashes="--world-hash --world-hash-every 0.1"
ip netns exec $S "$bin/quarrystead-server" --data-dir "$run/server" --port 7777 --seed 555 $hashes --threads 2 \
  --discovery-port 47777 --discovery-address 198.51.100.255 --exit-after 400 </dev/null >"$run/server.out" 2>&1 &
pids+=($!)
for i in $(seq 1 200); do grep -q "Server listening" "$run/server.out" && break; sleep 0.1; done
grep -q "Server listening" "$run/server.out" || { echo "the server did not start"; cat "$run/server.out"; exit 1; }

for b in $(seq 1 "$bots"); do
  yaw=$((b * 360 / bots))
  {
    # Blocks broken around it and others placed: an edit burst of a few seconds.
    echo "wait 10"
    for k in 0 1 2 3 4 5; do echo "look $((yaw + k * 60)) 55"; echo "destroy"; echo "wait 0.4"; echo "destroy"; echo "wait 0.4"; done
    for k in 0 1 2; do echo "look $((yaw + k * 120 + 30)) 40"; echo "place"; echo "wait 0.4"; done
    echo "wait 200"
  } >"$run/bot$b.bot"
  ip netns exec $C "$bin/quarrystead" --headless --connect 198.51.100.1:7777 --bot "$run/bot$b.bot" $hashes \
    --threads 1 --data-dir "$run/bot$b" --exit-after 400 </dev/null >"$run/bot$b.out" 2>&1 &
  pids+=($!)
  sleep 0.8
done

# The burst ends about twenty seconds in; then the terrain must settle everywhere within a minute.
python3 - "$run" "$bots" "$loss" "$delay" "${pids[@]:1}" <<'EOF'
import re, sys, time
run, bots, loss, delay = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
bot_pids = sys.argv[5:]
line = re.compile(r"^\[(\d+):(\d+):(\d+\.\d+)\] \[\w+\] \[info\] World hash ([0-9a-f]{16}) over (\d+) modified chunks \(now\)", re.M)
def changes(name):
    with open(f"{run}/{name}.out", errors="replace") as f:
        return [(int(h) * 3600 + int(m) * 60 + float(s), hh, int(n)) for h, m, s, hh, n in line.findall(f.read())]
def burst_over(b):
    with open(f"{run}/bot{b}.out", errors="replace") as f:
        return "Bot: wait 200" in f.read()
def alive():
    def running(pid):
        try:
            with open(f"/proc/{pid}/stat") as f:
                return f.read().split(") ")[-1][0] != "Z"
        except OSError:
            return False
    return all(running(p) for p in bot_pids)
deadline = time.time() + 120
settled_since = None
while time.time() < deadline:
    time.sleep(1)
    server = changes("server")
    if not server:
        continue
    final = server[-1][1]
    # A block that takes several blows leaves the hash as it was for a while: the quiet seconds
    # count only once every bot has sent its last edit.
    same = all(burst_over(b) and changes(f"bot{b}") and changes(f"bot{b}")[-1][1] == final for b in range(1, bots + 1))
    if same and server[-1][2] > 0:
        settled_since = settled_since or time.time()
        if time.time() - settled_since >= 5:  # five quiet seconds: the burst is over
            break
    else:
        settled_since = None
server = changes("server")
final_t, final, count = server[-1]
worst = 0.0
ok = True
for b in range(1, bots + 1):
    seen = [t for t, h, _ in changes(f"bot{b}") if h == final]
    if not seen or changes(f"bot{b}")[-1][1] != final:
        print(f"bot {b} never held the server's terrain")
        ok = False
        continue
    worst = max(worst, seen[0] - final_t)
connected = alive()
with open(f"{run}/server.out", errors="replace") as f:
    gone = len(re.findall(r"Client disconnected", f.read()))
print(f"under {loss} % loss each way and {delay} ms delay each way: {bots} bots, {count} modified chunks; "
      f"every bot stayed connected: {'yes' if connected and gone == 0 else f'no ({gone} dropped)'}; "
      f"terrain converged {max(0.0, worst):.2f} s after the server's last change")
sys.exit(0 if ok and connected and gone == 0 and count > 0 else 1)
EOF
result=$?

# A clean stop everywhere, and the hashes printed at exit agree.
for p in "${pids[@]:1}"; do kill -TERM "$p" 2>/dev/null; done
for p in "${pids[@]:1}"; do wait "$p" 2>/dev/null; done
kill -TERM "${pids[0]}" 2>/dev/null
wait "${pids[0]}"
server_hash=$(grep -m1 '^world hash' "$run/server.out")
for b in $(seq 1 "$bots"); do
  bot_hash=$(grep -m1 '^world hash' "$run/bot$b.out")
  if [ "$bot_hash" != "$server_hash" ]; then echo "bot $b ended with '$bot_hash', the server with '$server_hash'"; result=1; fi
done
[ $result -eq 0 ] || { QS_LOSSY_KEEP=1; echo "logs kept in $run"; }
exit $result
