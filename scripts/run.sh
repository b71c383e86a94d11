#!/usr/bin/env bash
# Installs what is missing, builds `release`, then starts the game with the given options:
# a window where there is a display, else a headless dedicated server.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
exec ./build/release/app/quarrystead "$@"
