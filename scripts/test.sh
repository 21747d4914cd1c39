#!/usr/bin/env bash
# Builds every tree and runs every test: native, sanitizers, Windows under Wine, and the fuzz
# targets; ends with one line counting the test programs that passed and failed.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/prereqs.sh || exit 1
jobs=$(nproc)
mkdir -p build
passed=0
failed=0

build() {
  if ! cmake --preset "$1" >"build/$1-configure.log" 2>&1; then
    cat "build/$1-configure.log"
    return 1
  fi
  cmake --build --preset "$1" -j "$jobs" >"build/$1-build.log" 2>&1 || { grep -E -A5 'error|Error' "build/$1-build.log" | head -60; return 1; }
}

count() {
  local line total bad
  line=$(grep -E 'tests? passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  if [ -z "$line" ]; then
    failed=$((failed + 1))
  else
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  fi
}

test_tree() {
  ctest --preset "$1" -j "$jobs" 2>&1 | tee "build/$1-test.log"
  count "build/$1-test.log"
}

# A tree built and then tested in the background, its output kept in files; `built` shows a
# tree's build messages and status.
in_background() {
  local tree=$1
  shift
  rm -f "build/$tree-build.status" "build/$tree-test.log" "build/$tree-test.status"
  (build "$tree" >"build/$tree-build.out" 2>&1
   echo $? >"build/$tree-build.status"
   if [ "$(cat "build/$tree-build.status")" = 0 ]; then
     "$@" >"build/$tree-test.log" 2>&1
     echo $? >"build/$tree-test.status"
   fi) &
}
built() {
  cat "build/$1-build.out"
  [ "$(cat "build/$1-build.status")" = 0 ]
}

# The native trees' tests leave cores idle for minutes, and the Windows tests mostly wait on Wine:
# the Windows and fuzz trees build and run beside the native ones.
in_background win64 ctest --preset win64 -j "$jobs"
windows=$!
in_background fuzz ./scripts/run-fuzzers.sh build/fuzz
fuzzing=$!
for tree in native asan tsan; do
  echo "== $tree"
  build_ok=true
  build "$tree" || build_ok=false
  if $build_ok; then
    test_tree "$tree"
  else
    echo "$tree: build failed"
    failed=$((failed + 1))
  fi
done

wait "$windows"
echo "== win64"
if built win64; then
  cat build/win64-test.log
  count build/win64-test.log
else
  echo "win64: build failed"
  failed=$((failed + 1))
fi

wait "$fuzzing"
echo "== fuzz"
if built fuzz && [ "$(cat build/fuzz-test.status)" = 0 ]; then
  cat build/fuzz-test.log
  passed=$((passed + $(sed -nE 's/^fuzz: ([0-9]+) passed.*/\1/p' build/fuzz-test.log)))
else
  [ -f build/fuzz-test.log ] && cat build/fuzz-test.log
  failed=$((failed + 1))
fi

echo
echo "all: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
