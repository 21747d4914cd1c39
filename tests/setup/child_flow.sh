#!/usr/bin/env bash
# The setup's child modes as on a user's machine, in a Wine prefix made for this run alone:
# child_flow.sh SCRIPTS_DIR SETUP_EXE BUILT_BUNDLE PREVIOUS_MODULE WORK_DIR
set -uo pipefail
scripts=$1
setup=$2
built=$3
previous=$4
dir=$5

rm -rf "$dir"
mkdir -p "$dir"
"$scripts/wine-start.sh" "$dir" || { echo "FAIL: could not start Wine"; exit 1; }
. "$scripts/wine-env.sh" "$dir"
trap '"$scripts/wine-stop.sh" "$dir"; rm -rf "$dir"' EXIT

common="$WINEPREFIX/drive_c/Program Files/Common Files"
bundle="$common/VST3/MORV TESK 1.0.vst3"
module="$bundle/Contents/x86_64-win/MORV TESK 1.0.vst3"
metadata="$bundle/Contents/Resources/moduleinfo.json"
backup="$common/MORV/VST3 Backups/MORV TESK 1.0 - Before 104 - 1.bak"
failed=0

# Wine passes on only the low byte of the exit code; every code checked here fits in it.
run() {
  wine "$setup" "$@" </dev/null >/dev/null 2>&1
  echo $?
}

expect() {
  local what=$1 expected=$2 actual=$3
  if [ "$actual" != "$expected" ]; then
    echo "FAIL: $what: expected $expected, got $actual"
    failed=1
  else
    echo "ok: $what"
  fi
}

same_bundle() {
  cmp -s "$module" "$built/Contents/x86_64-win/MORV TESK 1.0.vst3" &&
    cmp -s "$metadata" "$built/Contents/Resources/moduleinfo.json" &&
    [ "$(cd "$bundle" && find . | sort | tr '\n' ' ')" = ". ./Contents ./Contents/Resources ./Contents/Resources/moduleinfo.json ./Contents/x86_64-win ./Contents/x86_64-win/MORV TESK 1.0.vst3 " ]
}

expect "--install-shared into a fresh prefix" 0 "$(run --install-shared)"
same_bundle && echo "ok: the bundle is byte-identical to the built one" || { echo "FAIL: bundle differs"; failed=1; }
[ ! -e "$common/MORV" ] && echo "ok: no backup folder" || { echo "FAIL: a backup folder was made"; failed=1; }
expect "--probe-shared on the installed bundle" 0 "$(run --probe-shared)"

# A foreign module of the same size that Windows would refuse to load (193): 31 shows it was not loaded.
size=$(stat -c %s "$module")
{ printf 'MZ'; head -c $((size - 2)) /dev/zero; } >"$module"
expect "--probe-shared with a same-size foreign module" 31 "$(run --probe-shared)"
expect "--install-shared over a foreign module" 21 "$(run --install-shared)"

cp "$built/Contents/x86_64-win/MORV TESK 1.0.vst3" "$module"
rm "$metadata"
expect "--probe-shared without moduleinfo.json" 31 "$(run --probe-shared)"
expect "--install-shared repairs the scan metadata" 0 "$(run --install-shared)"
same_bundle && echo "ok: repaired bundle is byte-identical" || { echo "FAIL: repaired bundle differs"; failed=1; }

rm -rf "$bundle"
mkdir -p "$bundle/Contents/x86_64-win"
cp "$previous" "$module"
expect "--install-shared over build 102" 0 "$(run --install-shared)"
same_bundle && echo "ok: upgraded bundle is byte-identical" || { echo "FAIL: upgraded bundle differs"; failed=1; }
cmp -s "$backup" "$previous" && echo "ok: build 102 kept as backup 1" || { echo "FAIL: no backup 1"; failed=1; }
expect "--probe-shared after the upgrade" 0 "$(run --probe-shared)"

cp "$module" "$dir/module.keep"
printf 'x' >>"$module"
expect "--uninstall-shared over a changed module" 21 "$(run --uninstall-shared)"
[ -e "$module" ] && echo "ok: the changed module stays" || { echo "FAIL: the changed module was removed"; failed=1; }
cp "$dir/module.keep" "$module"
expect "--uninstall-shared on the verified bundle" 0 "$(run --uninstall-shared)"
[ ! -e "$bundle" ] && [ -d "$common/VST3" ] && echo "ok: the bundle is gone, the VST3 folder stays" ||
  { echo "FAIL: the bundle or the VST3 folder"; failed=1; }
cmp -s "$backup" "$previous" && echo "ok: the backup stays" || { echo "FAIL: the backup is gone"; failed=1; }
expect "--uninstall --quiet with nothing left to remove" 0 "$(run --uninstall --quiet)"
expect "--uninstall-shared again" 0 "$(run --uninstall-shared)"

expect "an unknown argument" 96 "$(run --repair)"
expect "the switch in capitals" 96 "$(run --INSTALL-SHARED)"
expect "the quiet switch alone" 96 "$(run --quiet)"
exit $failed
