#!/usr/bin/env bash
# Fails when any Windows module in the build tree imports a DLL outside the set that every
# Windows 10 x64 installation has: check-imports.sh OBJDUMP BUILD_DIR
# The setup runs elevated from the folder it was extracted to, so it may import only DLLs that
# Windows always loads from the system folder (the known DLLs), plus common controls 6, which its
# manifest binds.
set -euo pipefail
objdump=$1
tree=$2
allowed=" kernel32.dll msvcrt.dll user32.dll gdi32.dll gdiplus.dll comdlg32.dll comctl32.dll ole32.dll oleaut32.dll shell32.dll winmm.dll advapi32.dll version.dll "
setup_allowed=" kernel32.dll msvcrt.dll user32.dll gdi32.dll comdlg32.dll comctl32.dll ole32.dll oleaut32.dll shell32.dll advapi32.dll "
modules=0
failed=0
while IFS= read -r -d '' module; do
  modules=$((modules + 1))
  permitted=$allowed
  [[ "$(basename "$module")" == "MORV-Setup-104.exe" ]] && permitted=$setup_allowed
  while IFS= read -r dll; do
    lower=$(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]')
    if [[ "$permitted" != *" $lower "* ]]; then
      echo "FAIL: $module imports $dll"
      failed=1
    fi
  done < <("$objdump" -p "$module" | sed -n 's/^[[:space:]]*DLL Name: //p')
done < <(find "$tree" -path "$tree/wine" -prune -o -type f \( -name '*.exe' -o -name '*.dll' -o -name '*.vst3' \) -print0)
echo "$modules modules checked"
if [ "$modules" -eq 0 ]; then
  echo "FAIL: no Windows modules found under $tree"
  exit 1
fi
exit $failed
