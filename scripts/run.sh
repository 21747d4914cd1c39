#!/usr/bin/env bash
# The main job: builds the native tree and the Windows deliverables, renders the default texture
# and paints the editor's pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/prereqs.sh
jobs=$(nproc)
mkdir -p build
for tree in native win64; do
  cmake --preset "$tree" >"build/$tree-configure.log" 2>&1 || { cat "build/$tree-configure.log"; exit 1; }
  cmake --build --preset "$tree" -j "$jobs"
done
# Render the default texture with the command-line renderer, into build/.
(cd build && ./native/tools/morv-render/morv-render)
# Paint the editor in its named states into build/editor-*.png.
./scripts/editor-pictures.sh build
