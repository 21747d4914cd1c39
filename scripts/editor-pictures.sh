#!/usr/bin/env bash
# Paints the editor's pictures with morv-shot under Wine, in a Wine folder of its own:
# editor-pictures.sh OUTPUT_FOLDER [morv-shot options and states...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out=$(realpath -m "$1")
shift
mkdir -p "$out"
shot="$root/build/win64/tools/morv-shot/morv-shot.exe"
# Outside the win64 tree, whose import check looks at every module in it.
wine_dir="$root/build/shot-wine"
"$root/scripts/wine-start.sh" "$wine_dir"
trap '"$root/scripts/wine-stop.sh" "$wine_dir"' EXIT
. "$root/scripts/wine-env.sh" "$wine_dir"
wine "$shot" "$(winepath -w "$out")" "$@"
