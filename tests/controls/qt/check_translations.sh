#!/usr/bin/env bash
# Every German source text has its English: a text that lupdate collected
# but nobody translated would show up German in the English program.
# Usage: check_translations.sh TS_FILE
set -euo pipefail
ts=${1:?usage: check_translations.sh TS_FILE}
[[ -f $ts ]] || { echo "no $ts"; exit 1; }
missing=$(grep -B2 -E 'type="unfinished"' "$ts" | sed -n 's/.*<source>\(.*\)<\/source>.*/\1/p' || true)
empty=$(grep -c -E '<translation></translation>|<translation/>' "$ts" || true)
if [[ -n $missing || $empty != 0 ]]; then
  echo "untranslated in $ts:"
  [[ -n $missing ]] && printf '  %s\n' "$missing"
  [[ $empty != 0 ]] && echo "  $empty empty translation(s)"
  exit 1
fi
echo "every text of $ts is translated"
