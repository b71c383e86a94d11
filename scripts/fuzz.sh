#!/usr/bin/env bash
# The long fuzzing run: builds the `fuzz` preset (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every fuzz target for SECONDS from its checked-in corpus,
# JOBS targets at a time, then prints one line per target: inputs executed, new inputs found, and
# the crashes (a crash ends that target's run; its input is under build/fuzz/fuzz/runs/TARGET/).
#   scripts/fuzz.sh [SECONDS] [JOBS] [TARGET...]   (defaults: 600 seconds, 4 at a time, every target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
jobs="${2:-4}"
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(cd fuzz/targets && ls *_fuzz.cpp | sed 's/\.cpp$//')
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz $(for t in "${targets[@]}"; do echo --target "$t"; done) >/dev/null
runs=build/fuzz/fuzz/runs
for t in "${targets[@]}"; do rm -rf "$runs/$t"; mkdir -p "$runs/$t"; done
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} sh -c \
  "fuzz/run_target.sh build/fuzz/fuzz/{} fuzz/corpus/{} $runs/{} $seconds \$(ls -d fuzz/regressions/{} 2>/dev/null) > $runs/{}/log 2>&1 || true"
printf '%-24s %14s %8s %8s\n' target executions new crashes
for t in "${targets[@]}"; do
  log="$runs/$t/log"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  found=$(grep -o 'stat::new_units_added: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  crashes=$(find "$runs/$t" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  printf '%-24s %14s %8s %8s\n' "$t" "${execs:-?}" "${found:-?}" "$crashes"
done
