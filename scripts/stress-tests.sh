#!/usr/bin/env bash
# Runs the release suite N times (default 1), each time at twice the CPU count in parallel while
# as many busy loops as there are CPUs compete for them: a test whose outcome depends on how fast
# the machine is fails here before it fails on a busy CI machine.
#   scripts/stress-tests.sh [N] [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-1}
shift || true
cpus=$(nproc)  # the CPUs this process may use (taskset, container mask)
cmake --preset release >/dev/null
cmake --build --preset release
busy=()
for ((i = 0; i < cpus; i++)); do
  (while :; do :; done) &
  busy+=($!)
done
trap 'kill "${busy[@]}" 2>/dev/null || true' EXIT
for ((r = 1; r <= rounds; r++)); do
  echo "stress: round $r of $rounds, ctest -j $((2 * cpus)) beside $cpus busy loops"
  if ! ctest --test-dir build/release --output-on-failure --no-tests=error -j $((2 * cpus)) --timeout 600 "$@"; then
    echo "stress: round $r failed"
    exit 1
  fi
done
echo "stress: $rounds rounds passed"
