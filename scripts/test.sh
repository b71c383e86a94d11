#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, builds the `dev` preset (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
QS_SETUP_NO_BUILD=1 ./scripts/setup.sh
# CI treats warnings as errors; a developer's build only shows them.
if [ "${CI:-}" = "true" ]; then export QS_WERROR=ON; fi
cmake --preset dev >/dev/null
cmake --build --preset dev
jobs=$(nproc)
ctest --test-dir build/dev --output-on-failure --no-tests=error -j "$jobs" --timeout 300 "$@"
