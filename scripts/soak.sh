#!/usr/bin/env bash
# Soak test on loopback: builds the release programs, then runs a dedicated server and N headless
# bots in random mode for T minutes and prints crashes, disconnects, desyncs (bots whose terrain
# differs from the server's), the server's frame median and 99th percentile, and its memory
# growth (scripts/soak.py has the details).
#   scripts/soak.sh [--bots 32] [--minutes 30] [--keep]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target quarrystead quarrystead-server >/dev/null
exec python3 scripts/soak.py --bin build/release/app "$@"
