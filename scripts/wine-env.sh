# Sourced by the Wine scripts: the private prefix and quiet, headless settings.
# $1 is the folder that holds the prefix, the display number and the Xvfb pid.
MORV_WINE_DIR=$1
export WINEPREFIX="$MORV_WINE_DIR/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ -f "$MORV_WINE_DIR/display" ]; then
  export DISPLAY=":$(cat "$MORV_WINE_DIR/display")"
fi
