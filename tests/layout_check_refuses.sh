#!/usr/bin/env bash
# The layout check refuses a made-up tree that breaks each of its rules, naming every break (a seam
# changed by assignment and one changed through its atomic store):
# layout_check_refuses.sh CHECK_SCRIPT SCRATCH_DIR
set -uo pipefail
check=$1
tree=$2
rm -rf "$tree"
mkdir -p "$tree/audiofile" "$tree/editor" "$tree/engine"
echo '#include "editor/pane_win.h"' >"$tree/audiofile/back.cpp"
echo '#include <windows.h>' >"$tree/editor/plain.h"
echo 'extern TickCount paneTickCount;' >"$tree/editor/seams_win.h"
printf 'extern std::atomic<const BarProbe*> barProbe;\n' >"$tree/engine/seams.h"
printf 'std::atomic<const BarProbe*> barProbe{nullptr};\nvoid g() { barProbe.store(nullptr); }\n' >"$tree/engine/renderer.cpp"
printf 'TickCount paneTickCount = systemTickCount;\nvoid f() {\n    paneTickCount = nullptr;\n}\n' >"$tree/editor/pane_win.cpp"

output=$("$check" "$tree")
status=$?
echo "$output"
expected=(
  "FAIL: audiofile/back.cpp includes editor/pane_win.h"
  "FAIL: editor/plain.h includes a Windows header but is not named *_win.*"
  "FAIL: editor/pane_win.cpp changes the seam paneTickCount:     paneTickCount = nullptr;"
  "FAIL: engine/renderer.cpp changes the seam barProbe: void g() { barProbe.store(nullptr); }"
)
ok=true
[ "$status" -ne 0 ] || { echo "the check passed a broken tree"; ok=false; }
for line in "${expected[@]}"; do
  grep -qxF -- "$line" <<<"$output" || { echo "missing: $line"; ok=false; }
done
[ "$(grep -c '^FAIL' <<<"$output")" -eq "${#expected[@]}" ] || { echo "a rule fails a line it should pass"; ok=false; }
$ok
