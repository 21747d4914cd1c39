#!/usr/bin/env bash
# Generates the comma-decimal locale de_DE.UTF-8 into a folder of the build tree, for the tests
# that read and print numbers under it (they find it through LOCPATH): make-test-locale.sh DIR
set -euo pipefail
dir=$1
[ -f "$dir/de_DE.UTF-8/LC_NUMERIC" ] && exit 0
mkdir -p "$dir"
localedef -i de_DE -f UTF-8 "$dir/de_DE.UTF-8"
