#!/usr/bin/env bash
# Builds the Debian package from the build tree, as `make package` does from
# the release tree, and checks it the way a fresh machine would use it: the
# dependencies dpkg-shlibdeps found, what apt would do to install it, and the
# programs started from the package unpacked into a temporary root.
#
# check_debian_package.sh BUILD_DIR VERSION
set -uo pipefail

build_dir=$1
version=$2

for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/bootstrap installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# gzip instead of the package's xz: the same contents, made in a fraction of
# the time a test may spend.
if ! cpack --config "$build_dir/CPackConfig.cmake" -B "$work/out" \
     -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack did not make the package"
  exit 1
fi
packages=("$work"/out/tarvo-tools_"${version}"_*.deb)
if [[ ${#packages[@]} != 1 || ! -f ${packages[0]} ]]; then
  ls -l "$work/out"
  echo "FAIL: expected one tarvo-tools_${version}_ARCH.deb"
  exit 1
fi
deb=${packages[0]}
echo "package $(basename "$deb"): $(($(stat -c %s "$deb") / 1024)) KiB"

# Dependencies: the Qt 6 runtime libraries as dpkg-shlibdeps names them, with
# versions, plus the platform plugins the programs load but never link.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 qt6-qpa-plugins; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package"
done
[[ $depends == *"libqt6widgets6 (>="* ]] || fail "Depends names libqt6widgets6 without a version: not from dpkg-shlibdeps"

# The files a desktop needs, at their freedesktop places below /usr.
contents=$(dpkg-deb -c "$deb")
for path in usr/bin/TarvoConfig usr/bin/TarvoSetup usr/bin/tarvoctl usr/bin/tarvo-encoder-sim \
    usr/share/applications/de.velmar.TarvoConfig.desktop usr/share/applications/de.velmar.TarvoSetup.desktop \
    usr/share/metainfo/de.velmar.TarvoConfig.metainfo.xml usr/share/metainfo/de.velmar.TarvoSetup.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/tarvo-config.svg usr/share/man/man1/tarvoctl.1.gz \
    lib/systemd/system/tarvo-backup.service lib/systemd/system/tarvo-backup.timer \
    lib/systemd/system/tarvo-clock.service lib/systemd/system/tarvo-clock.timer \
    lib/systemd/system/tarvo-metrics.service lib/systemd/system/tarvo-metrics.timer \
    lib/systemd/system/tarvo-schedule.service lib/systemd/system/tarvo-schedule.timer \
    lib/systemd/system/tarvo-audit.service lib/systemd/system/tarvo-audit.timer \
    etc/default/tarvo-tools usr/lib/tarvo-tools/tarvo-backup usr/lib/tarvo-tools/keep-newest-backups; do
  grep -q " \./$path\$" <<<"$contents" || fail "the package lacks /$path"
done
# The jobs' ports folder, empty, for the station's COM links.
grep -q ' \./etc/tarvo-tools/ports/$' <<<"$contents" || fail "the package lacks the folder /etc/tarvo-tools/ports"
# setfacl of the README's metrics example.
[[ ", $(dpkg-deb -f "$deb" Recommends)," == *", acl"[\ ,]* ]] || fail "Recommends lacks acl"
# Nothing of the build tree rides along (tests, libraries, headers).
unexpected=$(grep -v '^d' <<<"$contents" |
  grep -vE ' \./usr/(bin/(TarvoConfig|TarvoSetup|tarvoctl|tarvo-encoder-sim)|share/(applications|metainfo|icons|man|doc)/.*)$' |
  grep -vE ' \./(lib/systemd/system/tarvo-[a-z]+\.(service|timer)|etc/default/tarvo-tools|usr/lib/tarvo-tools/[a-z-]+)$')
[[ -z $unexpected ]] || fail "the package holds more than the programs and their desktop files: $unexpected"

# The scheduled jobs come disabled: no unit is linked into a target, and the
# maintainer scripts make the user but enable nothing.
grep -q ' \./etc/systemd/' <<<"$contents" && fail "the package enables units itself"
control="$work/control"
dpkg-deb -e "$deb" "$control"
[[ $(cat "$control/conffiles" 2>/dev/null) == "/etc/default/tarvo-tools" ]] ||
  fail "conffiles is not /etc/default/tarvo-tools: $(cat "$control/conffiles" 2>&1)"
grep -q 'adduser --system' "$control/postinst" 2>/dev/null || fail "postinst makes no system user"
grep -qE 'systemctl (--system )?(enable|start)|deb-systemd-helper enable' "$control"/post* &&
  fail "a maintainer script enables or starts a unit"
[[ ", $depends," == *", adduser"[\ ,]* ]] || fail "Depends lacks adduser, which postinst runs"

# What apt would do on this machine: resolve every dependency and install.
if command -v apt-get >/dev/null; then
  plan=$(apt-get install --simulate --no-install-recommends "$deb" 2>&1) || fail "apt-get cannot install the package: $plan"
  grep -q "^Inst tarvo-tools " <<<"$plan" || fail "apt-get would not install tarvo-tools: $plan"
fi

# The programs run from the unpacked package and say who they are.
dpkg -x "$deb" "$work/root"
# stdout only: Qt may remark on the environment on stderr.
answer=$("$work/root/usr/bin/tarvoctl" --version 2>/dev/null)
[[ $answer == "tarvoctl $version" ]] || fail "tarvoctl --version printed '$answer'"
# Without a display, as over SSH: --version needs no window system.
for program in TarvoConfig TarvoSetup; do
  answer=$(env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/$program" --version 2>/dev/null)
  [[ $answer == "$program $version" ]] || fail "$program --version printed '$answer'"
done

if ((failures > 0)); then
  echo "$failures problem(s) in the package"
  exit 1
fi
echo "package checked"
