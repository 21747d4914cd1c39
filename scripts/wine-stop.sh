#!/usr/bin/env bash
# Stops the wineserver and the Xvfb that wine-start.sh started: wine-stop.sh WINE_DIR
set -uo pipefail
dir=$1
. "$(dirname "$0")/wine-env.sh" "$dir"
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
if [ -f "$dir/xvfb.pid" ]; then
  pid=$(cat "$dir/xvfb.pid")
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$dir/xvfb.pid" "$dir/display"
fi
exit 0
