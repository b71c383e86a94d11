#!/usr/bin/env bash
# Installs what is missing, builds the programs of `release` (no tests, no benchmarks), then
# starts the game with the given options: a window where there is a display, else a dedicated
# server that prints the address to join it at.
set -euo pipefail
cd "$(dirname "$0")/.."
QS_TARGETS="quarrystead quarrystead-server quarrystead-map" ./scripts/setup.sh
exec ./build/release/app/quarrystead "$@"
