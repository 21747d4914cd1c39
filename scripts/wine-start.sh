#!/usr/bin/env bash
# Starts a private Xvfb and a persistent wineserver for the Windows tests, creating the prefix on
# first use: wine-start.sh WINE_DIR
set -euo pipefail
dir=$1
mkdir -p "$dir"
. "$(dirname "$0")/wine-env.sh" "$dir"

# Xvfb picks the display itself (-displayfd), so that runs starting at the same moment never
# share one: pointer moves are display-wide.
start_xvfb() {
  rm -f "$dir/display"
  # The file exists before the loop below reads it: the background job opens it in its own time.
  : >"$dir/display.new"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display.new" >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  local n
  for _ in $(seq 1 200); do
    n=$(tr -d '[:space:]' <"$dir/display.new")
    if [ -n "$n" ] && [ -e "/tmp/.X11-unix/X$n" ]; then
      mv "$dir/display.new" "$dir/display"
      export DISPLAY=":$n"
      return
    fi
    kill -0 "$(cat "$dir/xvfb.pid")" 2>/dev/null || break
    sleep 0.05
  done
  echo "Xvfb did not start" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
}

# The fonts and font substitutes the prefix is made with; a prefix made with others is brought up
# to date. Liberation Sans stands in for "Segoe UI": of Debian's sans-serif fonts its advance
# widths come closest, so the editor's texts fit their boxes as on Windows.
settings="$(dirname "$0")/wine-settings.reg"
stamp=$(cat "$settings" "$0" | sha256sum | cut -c1-16)

install_fonts() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  cp /usr/share/wine/fonts/* "$fonts/"
  cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$fonts/"
  cp /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf \
    /usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf "$fonts/"
  wine reg import "$settings" >/dev/null 2>&1
  wineserver -w
  echo "$stamp" >"$WINEPREFIX/.morv-ready"
}

make_prefix() {
  wineboot -i >"$dir/wineboot.log" 2>&1
  wineserver -w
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
  install_fonts
}

# A server left over from an interrupted run would refuse the persistent one.
wineserver -k >/dev/null 2>&1 || true
wineserver -w
start_xvfb
if [ ! -f "$WINEPREFIX/.morv-ready" ]; then
  make_prefix
elif [ "$(cat "$WINEPREFIX/.morv-ready")" != "$stamp" ]; then
  install_fonts
fi
wineserver -p </dev/null >/dev/null 2>&1
# Wine's own services start with the first program; start them here, detached from the output
# pipes of the test runner, so that they never hold a test's output open.
wine cmd.exe /c exit </dev/null >/dev/null 2>&1
