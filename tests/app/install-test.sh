#!/usr/bin/env bash
# Validates the desktop entry and installs the application into a scratch
# prefix: the program, the entry, the MIME type (well-formed XML) and the icon.
#   install-test.sh <source dir> <build dir>
set -euo pipefail
src=$1
build=$2
desktop-file-validate "$src/app/OrbistoTour.desktop"
prefix=$(mktemp -d "${TMPDIR:-/tmp}/ort-install.XXXXXX")
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/OrbistoTour share/applications/OrbistoTour.desktop share/mime/packages/orbisto-tour.xml \
         share/icons/hicolor/32x32/apps/orbistotour.png bin/Help/index.html; do
  [ -s "$prefix/$f" ] || { echo "missing: $f"; exit 1; }
done
xmllint --noout "$prefix/share/mime/packages/orbisto-tour.xml"
grep -q '<glob pattern="\*.ort"/>' "$prefix/share/mime/packages/orbisto-tour.xml"
grep -qx 'MimeType=application/x-orbisto-tour;' "$prefix/share/applications/OrbistoTour.desktop"
grep -qx 'Exec=OrbistoTour %f' "$prefix/share/applications/OrbistoTour.desktop"
echo "install-test: entry, MIME type, icon and help page installed"
