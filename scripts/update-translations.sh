#!/usr/bin/env bash
# Refreshes the French catalogue from the sources:
#   scripts/update-translations.sh            rewrites app/translations/fr.ts
#   scripts/update-translations.sh --to FILE  writes the refreshed catalogue to FILE instead
# lupdate collects every tr() / translate() / QT_TR_NOOP text and every .ui text
# of the program's source folders; texts that left the sources are dropped
# (-no-obsolete), new ones come in marked unfinished. Translate those (Qt
# Linguist, or by hand: fill <translation> and remove type="unfinished"), then
# rebuild; the test app_FrenchCatalogue fails while any entry is unfinished or
# any text of the window shows in English.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
catalogue=$root/app/translations/fr.ts
target=$catalogue
case "${1:-}" in
  "") ;;
  --to) [ $# -eq 2 ] || { echo "usage: scripts/update-translations.sh [--to FILE]" >&2; exit 2; }
        target=$2; cp "$catalogue" "$target" ;;
  *) echo "usage: scripts/update-translations.sh [--to FILE]" >&2; exit 2 ;;
esac

lupdate=$(command -v lupdate || true)
[ -n "$lupdate" ] || { echo "update-translations: lupdate missing (scripts/install-deps.sh)" >&2; exit 1; }

# The folders whose code shows texts to the user; the others hold no Qt texts.
folders=(core ZImage imagefiles model export widgets board docks app)
cd "$root"
# Without locations the catalogue changes only when texts do.
"$lupdate" -I . -locations none -no-obsolete "${folders[@]}" -ts "$target"
