#!/bin/bash
# The scheduled jobs as the package ships them: the units pass
# systemd-analyze verify, the backup script propagates tarvoctl's status and
# keeps the newest N daily folders, and nothing else in the folder is touched.
# usage: check_scheduled_jobs.sh SOURCE_DIR TARVOCTL
set -uo pipefail

source_dir=$(realpath "$1")
tarvoctl=$(realpath "$2")
units="$source_dir/resources/systemd"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- keep-newest-backups -------------------------------------------------
day_folders() {
  local dir=$1
  mkdir -p "$dir"
  for day in 2026-01-28 2026-01-30 2026-01-29 2026-02-01 2026-01-31; do
    mkdir -p "$dir/$day/Hochberg/Enc1"
    echo data >"$dir/$day/Hochberg/Enc1/device.dat"
  done
  # Not daily folders: never deleted, whatever their age.
  mkdir -p "$dir/2026-1-5" "$dir/notes" "$dir/2026-01-27.old"
  echo keep >"$dir/2025-12-31"
}
listing() { (cd "$1" && ls -1 | tr '\n' ' '); }

dir="$work/keep"
day_folders "$dir"
output=$("$units/keep-newest-backups" "$dir" 3 2>&1) || fail "keep-newest-backups 3 ended with status $?: $output"
[[ $(listing "$dir") == "2025-12-31 2026-01-27.old 2026-01-30 2026-01-31 2026-02-01 2026-1-5 notes " ]] ||
  fail "keep 3 left: $(listing "$dir")"
[[ $output == *"deleted the backup of 2026-01-29"*"deleted the backup of 2026-01-28"* ]] ||
  fail "keep 3 said: $output"
"$units/keep-newest-backups" "$dir" 30 >/dev/null || fail "keep 30 of 3 failed"
[[ $(listing "$dir") == "2025-12-31 2026-01-27.old 2026-01-30 2026-01-31 2026-02-01 2026-1-5 notes " ]] ||
  fail "keep 30 changed the folder: $(listing "$dir")"

# A wrong number deletes nothing.
for bad in 0 "" 3x -1 007; do
  dir="$work/bad"
  rm -rf "$dir"
  day_folders "$dir"
  before=$(listing "$dir")
  "$units/keep-newest-backups" "$dir" "$bad" 2>/dev/null
  status=$?
  [[ $status == 2 ]] || fail "keep '$bad' ended with status $status, not 2"
  [[ $(listing "$dir") == "$before" ]] || fail "keep '$bad' deleted: $(listing "$dir")"
done

# --- tarvo-backup, with a tarvoctl that only records its command line ------
cat >"$work/fake-tarvoctl" <<'FAKE'
#!/bin/sh
echo "$@" >>"$FAKE_LOG"
mkdir -p "$7"
echo "Hochberg/Enc1: OK" >&2
exit "$FAKE_STATUS"
FAKE
chmod +x "$work/fake-tarvoctl"
mkdir -p "$work/lib"
cp "$units/tarvo-backup" "$units/keep-newest-backups" "$work/lib/"
today=$(date +%Y-%m-%d)
for status in 0 1 130; do
  dir="$work/backups-$status"
  day_folders "$dir"
  env TARVOCTL="$work/fake-tarvoctl" FAKE_LOG="$work/log-$status" FAKE_STATUS=$status TARVO_DB=/srv/db \
    TARVO_BACKUP_DIR="$dir" TARVO_KEEP_BACKUPS=2 TARVO_JOBS=3 "$work/lib/tarvo-backup" >/dev/null 2>&1
  answer=$?
  [[ $answer == "$status" ]] || fail "tarvo-backup ended with $answer after tarvoctl's $status"
  [[ $(cat "$work/log-$status") == "--db /srv/db backup --all --jobs 3 $dir/$today" ]] ||
    fail "tarvo-backup ran tarvoctl $(cat "$work/log-$status")"
  days=$(cd "$dir" && find . -mindepth 1 -maxdepth 1 -type d -name '20??-??-??' -printf '%f\n' | sort | tr '\n' ' ')
  if [[ $status == 0 ]]; then
    expected=$(printf '%s\n' 2026-02-01 "$today" | sort | tr '\n' ' ')
    [[ $days == "$expected" ]] || fail "after a good backup: $days, not $expected"
  else
    [[ $days == *2026-01-28* ]] || fail "a failed backup deleted old folders: $days"
  fi
done

# --- the five-minute metrics leave the preset audit to its own night ------
grep -q -- '--audit' "$units/tarvo-metrics.service" && fail "tarvo-metrics audits every five minutes"
grep -q -- 'check --all --audit' "$units/tarvo-audit.service" || fail "tarvo-audit runs no audit"
grep -q '^OnCalendar=' "$units/tarvo-audit.timer" || fail "tarvo-audit.timer runs at no time of day"

# --- systemd-analyze verify ------------------------------------------------
if ! command -v systemd-analyze >/dev/null; then
  echo "SKIP: systemd-analyze verify: systemd-analyze is not installed"
  [[ $failures == 0 ]] && exit 77
  exit 1
fi
# The units name the installed paths; here they point into the build and
# source trees, so verify finds every program it checks for.
mkdir -p "$work/units"
for unit in "$units"/*.service "$units"/*.timer; do
  sed -e "s|/usr/bin/tarvoctl|$tarvoctl|g" -e "s|/usr/lib/tarvo-tools/|$units/|g" \
    -e "s|EnvironmentFile=-/etc/default/tarvo-tools|EnvironmentFile=-$units/tarvo-tools.default|" \
    "$unit" >"$work/units/$(basename "$unit")"
done
verify=$(cd "$work/units" && SYSTEMD_LOG_LEVEL=notice systemd-analyze verify --man=no ./*.service ./*.timer 2>&1)
status=$?
# Without a running systemd verify may still remark on the machine itself
# (no D-Bus, no /run/systemd); what concerns our files names them.
ours=$(grep -E 'tarvo-' <<<"$verify")
[[ $status == 0 && -z $ours ]] || fail "systemd-analyze verify (status $status): $verify"
echo "systemd-analyze verify: ${verify:-no remarks}"

exit $((failures != 0))
