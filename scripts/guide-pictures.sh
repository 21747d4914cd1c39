#!/usr/bin/env bash
# Draws the user guide's pictures under Wine into docs/ (or the folder given):
# guide-pictures.sh [OUTPUT_FOLDER]
# The editor states come from morv-shot; the setup dialog and the Standalone come from the real
# programs, run by setup-shot in a Wine prefix made fresh for this run, so the setup meets a
# machine without MORV TESK, as a new user's is.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out=$(realpath -m "${1:-$root/docs}")
mkdir -p "$out"
"$root/scripts/editor-pictures.sh" "$out" default 16-bars drag preview

setup="$root/build/win64/setup/MORV-Setup-104.exe"
shot="$root/build/win64/tools/setup-shot/setup-shot.exe"
wine_dir="$root/build/guide-wine"
rm -rf "$wine_dir"
"$root/scripts/wine-start.sh" "$wine_dir"
trap '"$root/scripts/wine-stop.sh" "$wine_dir"; rm -rf "$wine_dir"' EXIT
. "$root/scripts/wine-env.sh" "$wine_dir"
# The Standalone opens the default audio output; the null sink gives Wine one.
"$root/scripts/with-null-sink.sh" wine "$shot" "$(winepath -w "$out")" "$(winepath -w "$setup")"
