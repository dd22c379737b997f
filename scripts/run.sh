#!/usr/bin/env bash
# Installs what is needed, builds the release tree and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build/app -DORT_BUILD_TESTS=OFF -DORT_BUILD_BENCH=OFF
app=build/app/app/OrbistoTour
if [ -x "$app" ]; then
  exec "$app" "$@"
fi
echo "run.sh: everything is built; the application itself is not part of the tree yet"
