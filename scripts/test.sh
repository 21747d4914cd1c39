#!/usr/bin/env bash
# Builds every tree and runs every test: native, sanitizers, fuzz targets and Windows under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/prereqs.sh
jobs=$(nproc)

build() {
  cmake --preset "$1" >"build/$1-configure.log" 2>&1 || { cat "build/$1-configure.log"; exit 1; }
  cmake --build --preset "$1" -j "$jobs"
}

mkdir -p build
for tree in native asan tsan win64; do
  echo "== $tree"
  build "$tree"
  ctest --preset "$tree" -j "$jobs"
done
echo "== fuzz"
build fuzz
./scripts/run-fuzzers.sh build/fuzz
