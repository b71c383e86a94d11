#!/usr/bin/env bash
# Runs one libFuzzer target for SECONDS from its checked-in corpus (and the folders of inputs
# that once broke it); new inputs and any crash land in RUN_DIR. The last lines are libFuzzer's
# final figures (executions, new units).
#   fuzz/run_target.sh TARGET CORPUS RUN_DIR SECONDS [MORE_INPUT_FOLDERS...]
set -euo pipefail
target=$1 corpus=$2 run=$3 seconds=$4
shift 4
mkdir -p "$run/found"
exec "$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$run/" "$run/found" "$corpus" "$@"
