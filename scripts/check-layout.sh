#!/usr/bin/env bash
# Fails when the source tree breaks its layout: check-layout.sh SOURCE_DIR
# - a product folder includes a header only from itself and the folders listed for it below, all
#   of which lie under it, so no include runs back up;
# - a file that includes a Windows header is named *_win.*, unless it keeps the Windows part
#   behind _WIN32 so that both trees build it;
# - a seam declared in a folder's seams.h or seams_win.h ("extern Type name;") is assigned only where it is
#   defined with its default, at the start of a line; the tests change seams, the product never.
set -euo pipefail
root=$1
cd "$root"

# folder: the folders it may include from (its own is always allowed).
rules=(
  "engine:"
  "audiofile:engine"
  "editor:engine audiofile"
  "plugin/mv:"
  "plugin:plugin/mv engine audiofile editor"
  "standalone:engine audiofile editor"
  "setup:plugin/mv plugin"
  "tools/morv-render:engine audiofile"
  "tools/morv-shot:engine audiofile editor"
  "tools/setup-shot:setup tools/morv-shot"
  "tools/logo-icon:"
)
windows_headers='windows|objidl|ole2|oleidl|shlobj|shobjidl|shellapi|gdiplus|mmsystem|mmreg|commdlg|commctrl|knownfolders|aclapi|sddl|winreg|winuser|windowsx|propvarutil|shlwapi|unknwn|objbase'

# The folder of a path as the rules name it: the longest rule that is a prefix of it.
folder_of() {
  local best="" rule name
  for rule in "${rules[@]}"; do
    name=${rule%%:*}
    if [[ "$1" == "$name"/* && ${#name} -gt ${#best} ]]; then best=$name; fi
  done
  printf '%s' "$best"
}

seams=$(find . \( -name build -o -name .git -o -name tests \) -prune -o \( -name seams.h -o -name seams_win.h \) -print0 |
        xargs -0 -r sed -n 's/^[[:space:]]*extern[[:space:]]\{1,\}.*[^A-Za-z0-9_]\([A-Za-z_][A-Za-z0-9_]*\);.*/\1/p' |
        sort -u)

failed=0
files=0
while IFS= read -r -d '' file; do
  file=${file#./}
  folder=$(folder_of "$file")
  [ -n "$folder" ] || continue
  files=$((files + 1))
  allowed=" $folder "
  for rule in "${rules[@]}"; do
    [ "${rule%%:*}" = "$folder" ] && allowed+="${rule#*:} "
  done
  while IFS= read -r included; do
    [[ "$included" == */* ]] || continue  # beside the including file
    target=$(folder_of "$included")
    if [ -z "$target" ] || [[ "$allowed" != *" $target "* ]]; then
      echo "FAIL: $file includes $included"
      failed=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  if [[ "$file" != *_win.* ]] && grep -Eq "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($windows_headers)\.h>" "$file" &&
     ! grep -q '_WIN32' "$file"; then
    echo "FAIL: $file includes a Windows header but is not named *_win.*"
    failed=1
  fi
  for seam in $seams; do
    while IFS= read -r line; do
      echo "FAIL: $file changes the seam $seam: ${line#*:}"
      failed=1
    done < <(grep -nE "(^|[^A-Za-z0-9_.>])$seam(\.[A-Za-z_]+)?[[:space:]]*=[^=]|&$seam([^A-Za-z0-9_]|$)|(swap|exchange)\($seam([^A-Za-z0-9_]|$)|(^|[^A-Za-z0-9_.>])$seam\.(store|exchange|compare_exchange_[a-z]+)\(" "$file" |
             grep -vE "^[0-9]+:[A-Za-z_][A-Za-z0-9_:<>]*[[:space:]]+$seam[[:space:]]*=" || true)
  done
done < <(find . \( -name build -o -name .git \) -prune -o -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) -print0)
echo "$files files checked"
if [ "$files" -eq 0 ]; then
  echo "FAIL: no source files found under $root"
  exit 1
fi
exit $failed
