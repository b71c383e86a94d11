#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, builds the `dev` preset (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test through ctest; then builds the `fuzz` preset
# (clang and libFuzzer) and runs each fuzz target briefly from its corpus.
#   QS_FUZZ_SECONDS=N  seconds per fuzz target (default 15); 0 leaves the fuzzing out
set -euo pipefail
cd "$(dirname "$0")/.."
QS_SETUP_NO_BUILD=1 ./scripts/setup.sh
# CI treats warnings as errors; a developer's build only shows them.
if [ "${CI:-}" = "true" ]; then export QS_WERROR=ON; fi
cmake --preset dev >/dev/null
cmake --build --preset dev
jobs=$(nproc)
ctest --test-dir build/dev --output-on-failure --no-tests=error -j "$jobs" --timeout 300 "$@"
seconds="${QS_FUZZ_SECONDS:-15}"
if [ "$seconds" != 0 ]; then
  cmake --preset fuzz -DQS_FUZZ_SECONDS="$seconds" >/dev/null
  cmake --build --preset fuzz
  ctest --preset fuzz -j "$jobs" --timeout $((seconds * 4 + 120))
fi
