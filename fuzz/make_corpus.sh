#!/usr/bin/env bash
# Writes the fuzz targets' corpora (fuzz/corpus/<target>/) again: each target, run with
# QS_FUZZ_RECORD set, writes its seeds — texts and files it makes, or the packets a real client
# and server exchanged while joining and playing a scripted minute.
#   fuzz/make_corpus.sh [PRESET]   (default: dev)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
cmake --preset "$preset" >/dev/null
targets=$(cd fuzz/targets && ls *_fuzz.cpp | sed 's/\.cpp$//')
cmake --build --preset "$preset" $(for t in $targets; do echo --target "$t"; done)
for t in $targets; do
  rm -rf "fuzz/corpus/$t"
  QS_FUZZ_RECORD="fuzz/corpus/$t" "build/$preset/fuzz/$t" /dev/null >/dev/null 2>&1
  echo "$t: $(ls "fuzz/corpus/$t" | wc -l) seeds, $(du -sk "fuzz/corpus/$t" | cut -f1) KiB"
done
