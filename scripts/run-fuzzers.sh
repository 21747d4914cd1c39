#!/usr/bin/env bash
# Runs every fuzz target for a fixed number of inputs over its seed corpus: run-fuzzers.sh BUILD_DIR
# The targets run side by side; each reports its final coverage ("cov:") and passes or fails.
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
names=()
pids=()
for target in "$tree"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$tree/fuzz/corpus/$name"
  mkdir -p "$corpus"
  "$target" -runs="$runs" -seed=1 "$corpus" >"$tree/fuzz/$name.log" 2>&1 &
  names+=("$name")
  pids+=($!)
done
for i in "${!names[@]}"; do
  name=${names[$i]}
  log="$tree/fuzz/$name.log"
  if wait "${pids[$i]}"; then
    passed=$((passed + 1))
    echo "$name: $(grep -oE 'cov: [0-9]+' "$log" | tail -n 1)"
  else
    failed=$((failed + 1))
    echo "$name: failed"
    tail -40 "$log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
