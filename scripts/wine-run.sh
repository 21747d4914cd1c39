#!/usr/bin/env bash
# Runs one Windows executable in the build tree's Wine prefix: wine-run.sh WINE_DIR PROGRAM ARGS...
set -euo pipefail
. "$(dirname "$0")/wine-env.sh" "$1"
shift
exec wine "$@"
