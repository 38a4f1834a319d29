#!/usr/bin/env bash
# Every figure typed on the shop's screens and the owner's phone is read by core's readers
# (parseMoney, parseQty, parsePercent, parseWhole, through core/figure_refusal.h), which take a
# comma, Arabic digits and a lone sign alike at every door and refuse in words what does not
# read. This lists every other conversion of text to a number in src/ui and src/manager (Qt's
# toInt/toDouble/... of a string, a variant or a locale, std::sto*, strto*, ato*, from_chars,
# sscanf) and fails on any not allowed below.
#
# Usage: figure_readers_check.sh [root]   (the source tree; the project's by default)
set -uo pipefail
root="${1:-$(dirname "$0")/../..}"
cd "$root" || exit 2

# Conversions that read no typed text, as "file|text on the line|why". Keep it short: a figure a
# person types goes through core's readers instead.
allowed=(
  "src/ui/shell/intro_layer.cpp|currentValue().toDouble()|an animation's current value"
  "src/ui/widgets/hover_glow.h|_anim.currentValue().toDouble()|an animation's current value"
  "src/manager/views/kit/view_kit.cpp|currentValue().toDouble()|an animation's current value"
  "src/ui/settings/printer_routes.cpp|copies->itemData(i).toLongLong()|a choice's own stored count"
  "src/ui/settings/calc_tab.cpp|chosen.toLongLong()|a choice's own stored rounding step"
  "src/ui/settings/data_maintenance.cpp|value.toInt() == Qt::Checked|a check box's state"
  "src/ui/calculator/calc_expr.cpp|.toDouble(&ok)|the pocket calculator's own arithmetic in real numbers, kept from every amount"
)

pattern='\.to(Int|UInt|Long|ULong|LongLong|ULongLong|Short|UShort|Float|Double)\(|std::sto(i|l|ll|ul|ull|f|d|ld)\(|\bstrto(l|ll|ul|ull|f|d|ld|imax|umax)\(|\bato(i|l|ll|f)\(|from_chars\(|\bsscanf\('

failed=0
declare -A used=()
while IFS= read -r hit; do
  file="${hit%%:*}"
  rest="${hit#*:}"
  text="${rest#*:}"
  ok=0
  for entry in "${allowed[@]}"; do
    IFS='|' read -r afile atext _ <<<"$entry"
    if [ "$file" = "$afile" ] && [[ "$text" == *"$atext"* ]]; then
      ok=1
      used["$entry"]=1
    fi
  done
  if [ "$ok" = 0 ]; then
    echo "FAIL $file:${rest%%:*}: a number read outside core's readers:${text}"
    failed=1
  fi
done < <(grep -rnE --include='*.cpp' --include='*.h' "$pattern" src/ui src/manager 2>/dev/null)

# An allowance whose line is gone is taken out, so that the list stays the few it names.
for entry in "${allowed[@]}"; do
  IFS='|' read -r afile _ <<<"$entry"
  if [ -e "$afile" ] && [ -z "${used[$entry]:-}" ]; then
    echo "FAIL allowed but not found (take it out): ${entry%|*}"
    failed=1
  fi
done
exit "$failed"
