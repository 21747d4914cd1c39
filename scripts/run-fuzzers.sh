#!/usr/bin/env bash
# Runs every fuzz target for a fixed number of inputs over its seed corpus: run-fuzzers.sh BUILD_DIR
set -euo pipefail
tree=$1
runs=${MORV_FUZZ_RUNS:-20000}
passed=0
failed=0
for target in "$tree"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$tree/fuzz/corpus/$name"
  mkdir -p "$corpus"
  if "$target" -runs="$runs" -seed=1 "$corpus" >"$tree/fuzz/$name.log" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    tail -40 "$tree/fuzz/$name.log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
