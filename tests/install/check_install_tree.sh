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

# The window programs without a display: one line saying so, status 1, never
# Qt's abort.
for program in TarvoConfig TarvoSetup; do
  binary="$usr/bin/$program"
  [[ -x $binary ]] || continue
  said=$("${no_display[@]}" "$binary" 2>&1 >/dev/null)
  status=$?
  [[ $status == 1 ]] || fail "$program without a display ended with status $status: $said"
  [[ $said == *"$program braucht eine grafische Sitzung"*"tarvoctl --help"* && $(wc -l <<<"$said") == 1 ]] ||
    fail "$program without a display said: $said"
done

# The system places only for the prefix /usr: the package's units, settings
# file and ports folder.
for path in lib/systemd/system/tarvo-backup.service lib/systemd/system/tarvo-metrics.timer \
    etc/default/tarvo-tools usr/lib/tarvo-tools/tarvo-backup; do
  [[ -f $root/$path ]] || fail "the prefix /usr installed no /$path"
done
[[ -d $root/etc/tarvo-tools/ports ]] || fail "the prefix /usr made no /etc/tarvo-tools/ports"

# Any other prefix keeps everything below it, the jobs as user units running
# as whoever enables them, pointing at the prefix's programs and settings.
user_root=$(mktemp -d)
trap 'rm -rf "$root" "$user_root"' EXIT
prefix=/home/someone/.local
if ! DESTDIR="$user_root" cmake --install "$build_dir" --prefix "$prefix" >"$user_root.log" 2>&1; then
  cat "$user_root.log"
  fail "cmake --install --prefix $prefix did not finish"
fi
rm -f "$user_root.log"
outside=$(cd "$user_root" && find . -mindepth 1 ! -type d | grep -v "^\.$prefix/")
[[ -z $outside ]] || fail "--prefix $prefix installed outside it: $outside"
user_units="$user_root$prefix/share/systemd/user"
for unit in tarvo-backup.service tarvo-backup.timer tarvo-clock.service tarvo-clock.timer \
    tarvo-metrics.service tarvo-metrics.timer; do
  [[ -f $user_units/$unit ]] || fail "no user unit share/systemd/user/$unit"
done
for service in "$user_units"/*.service; do
  [[ -e $service ]] || continue
  name=$(basename "$service")
  grep -qE '^(User|Group|SupplementaryGroups)=|^Environment=(XDG_DATA_HOME|TARVO_PORTS_DIR)=' "$service" &&
    fail "user unit $name keeps a system unit's line: $(grep -E '^(User|Group|Supp|Environment=)' "$service")"
  grep -q "^EnvironmentFile=-$prefix/etc/default/tarvo-tools\$" "$service" ||
    fail "user unit $name reads no $prefix/etc/default/tarvo-tools"
  grep -q '^ExecStart=/usr/' "$service" && fail "user unit $name starts a program outside $prefix"
done
settings="$user_root$prefix/etc/default/tarvo-tools"
[[ -f $settings ]] || fail "no settings file etc/default/tarvo-tools below $prefix"
grep -q '^TARVO_PORTS_DIR=' "$settings" 2>/dev/null && fail "the user's settings set the system's ports folder"
[[ -x $user_root$prefix/lib/tarvo-tools/tarvo-backup ]] || fail "no lib/tarvo-tools/tarvo-backup below $prefix"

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
