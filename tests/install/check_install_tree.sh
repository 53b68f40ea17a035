#!/usr/bin/env bash
# Installs the build tree into a temporary root and checks what a desktop and
# a user find there: every program in bin/ answering --version and --help,
# desktop files and metainfo the freedesktop validators accept, the icons
# their Icon= key names in every hicolor size, and a man page per program.
#
# check_install_tree.sh BUILD_DIR VERSION "PROGRAMS" "ICON SIZES"
set -uo pipefail

build_dir=$1
version=$2
read -r -a programs <<<"$3"
read -r -a icon_sizes <<<"$4"

for tool in desktop-file-validate appstreamcli groff; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/bootstrap installs it)"
    exit 77
  fi
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! DESTDIR="$root" cmake --install "$build_dir" --prefix /usr >"$root/install.log" 2>&1; then
  cat "$root/install.log"
  echo "FAIL: cmake --install did not finish"
  exit 1
fi
usr="$root/usr"

# Programs: each starts from the installed tree and says who it is, as over
# SSH or in a script: no display and no platform override, so a program that
# needs the window system for --version or --help fails here.
no_display=(env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY)
for program in "${programs[@]}"; do
  binary="$usr/bin/$program"
  if [[ ! -x $binary ]]; then
    fail "$program is not installed in bin/"
    continue
  fi
  # stdout only: Qt may remark on the environment on stderr.
  answer=$("${no_display[@]}" "$binary" --version 2>/dev/null)
  [[ $answer == "$program $version" ]] || fail "$program --version printed '$answer', not '$program $version'"
  help=$("${no_display[@]}" "$binary" --help 2>&1) || fail "$program --help ended with status $?"
  [[ $help == *--version* ]] || fail "$program --help does not mention --version"
  man_page="$usr/share/man/man1/$program.1.gz"
  if [[ ! -f $man_page ]]; then
    fail "no man page share/man/man1/$program.1.gz"
  else
    # -ww: every warning groff knows; a page it complains about renders badly in man.
    complaints=$(gzip -dc "$man_page" | groff -man -ww -z 2>&1)
    [[ -z $complaints ]] || fail "$program.1: groff says: $complaints"
    # roff escapes the title's hyphens: compare without the backslashes. The
    # page is read whole first: grep -q would stop at the match and, under
    # pipefail, fail the check whenever tr was still writing.
    page_text=$(gzip -dc "$man_page" | tr -d '\\')
    grep -q "^\.TH ${program^^} 1" <<<"$page_text" ||
      fail "$program.1 has no .TH ${program^^} 1 title line"
  fi
done

# Desktop files: valid, bilingual, and pointing at a program and icons that exist.
desktop_files=("$usr"/share/applications/*.desktop)
[[ -e ${desktop_files[0]} ]] || fail "no desktop files in share/applications"
for desktop in "${desktop_files[@]}"; do
  [[ -e $desktop ]] || continue
  name=$(basename "$desktop")
  validation=$(desktop-file-validate "$desktop" 2>&1) || fail "$name: desktop-file-validate: $validation"
  [[ -z $validation ]] || fail "$name: desktop-file-validate complains: $validation"
  for key in 'Name=' 'GenericName=' 'GenericName\[de\]=' 'Comment=' 'Comment\[de\]='; do
    grep -q "^$key" "$desktop" || fail "$name has no ${key//\\/} line"
  done
  exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [[ -x $usr/bin/$exec_program ]] || fail "$name starts '$exec_program', which is not in bin/"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [[ -f $usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "$name: no scalable icon $icon.svg"
  for size in "${icon_sizes[@]}"; do
    png="$usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
    if [[ ! -f $png ]]; then
      fail "$name: no ${size}x${size} icon $icon.png"
      continue
    fi
    # A PNG's IHDR holds width and height as big-endian 32-bit numbers at byte 16.
    read -r -a dims <<<"$(od -An -tu1 -j16 -N8 "$png")"
    width=$(((dims[0] << 24) | (dims[1] << 16) | (dims[2] << 8) | dims[3]))
    height=$(((dims[4] << 24) | (dims[5] << 16) | (dims[6] << 8) | dims[7]))
    [[ $width == "$size" && $height == "$size" ]] || fail "$icon.png in ${size}x${size} is ${width}x${height}"
  done
  # AppStream ties its metainfo to the desktop id.
  metainfo="$usr/share/metainfo/${name%.desktop}.metainfo.xml"
  if [[ ! -f $metainfo ]]; then
    fail "$name has no metainfo ${name%.desktop}.metainfo.xml"
    continue
  fi
  validation=$(appstreamcli validate --no-net --strict "$metainfo" 2>&1) || fail "$(basename "$metainfo"): $validation"
  grep -q "<launchable type=\"desktop-id\">$name</launchable>" "$metainfo" ||
    fail "$(basename "$metainfo") does not launch $name"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "$(basename "$metainfo") has no release $version"
done

# Both window programs get into the menu, whatever else the tree holds.
for program in TarvoConfig TarvoSetup; do
  if [[ " ${programs[*]} " == *" $program "* ]]; then
    grep -lq "^Exec=$program\b" "${desktop_files[@]}" 2>/dev/null || fail "no desktop file starts $program"
  fi
done

if ((failures > 0)); then
  echo "$failures problem(s) in the installed tree"
  exit 1
fi
echo "installed tree of ${#programs[@]} programs checked"
