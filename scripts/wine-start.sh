#!/usr/bin/env bash
# Starts a private Xvfb and a persistent wineserver for the Windows tests, creating the prefix on
# first use: wine-start.sh WINE_DIR
set -euo pipefail
dir=$1
mkdir -p "$dir"
. "$(dirname "$0")/wine-env.sh" "$dir"

free_display() {
  local n
  for n in $(seq 90 199); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      echo "$n"
      return
    fi
  done
  echo "no free X display" >&2
  exit 1
}

start_xvfb() {
  local n
  n=$(free_display)
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  echo "$n" >"$dir/display"
  export DISPLAY=":$n"
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && return
    sleep 0.05
  done
  echo "Xvfb did not start on :$n" >&2
  exit 1
}

make_prefix() {
  wineboot -i >"$dir/wineboot.log" 2>&1
  wineserver -w
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  cp /usr/share/wine/fonts/* "$fonts/"
  cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$fonts/"
  # Real user folders, so that tests never write into the home folder through Wine's links.
  local user
  for user in "$WINEPREFIX"/drive_c/users/*/; do
    local link
    for link in "$user"*; do
      if [ -L "$link" ]; then
        rm "$link"
        mkdir -p "$link"
      fi
    done
  done
  wine reg import "$(dirname "$0")/wine-settings.reg" >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.morv-ready"
}

# A server left over from an interrupted run would refuse the persistent one.
wineserver -k >/dev/null 2>&1 || true
wineserver -w
start_xvfb
[ -f "$WINEPREFIX/.morv-ready" ] || make_prefix
wineserver -p </dev/null >/dev/null 2>&1
# Wine's own services start with the first program; start them here, detached from the output
# pipes of the test runner, so that they never hold a test's output open.
wine cmd.exe /c exit </dev/null >/dev/null 2>&1
