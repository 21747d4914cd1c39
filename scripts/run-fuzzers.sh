#!/usr/bin/env bash
# Runs every fuzz target for a fixed number of inputs over its seed corpus: run-fuzzers.sh BUILD_DIR
set -euo pipefail
tree=$1
runs=${MORV_FUZZ_RUNS:-20000}
passed=0
failed=0
# Seed generators (seeds_<name>) write valid inputs into the corpus of fuzz_<name> first.
for generator in "$tree"/fuzz/seeds_*; do
  [ -x "$generator" ] || continue
  corpus="$tree/fuzz/corpus/fuzz_$(basename "$generator" | sed 's/^seeds_//')"
  mkdir -p "$corpus"
  "$generator" "$corpus"
done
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
