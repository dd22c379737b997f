#!/usr/bin/env bash
# The primitive library builds its operation sources once per processor variant.
# An inline function or template instantiated outside the variant namespaces
# would exist in several builds under one name, and the linker could pick the
# SSE4.1 build for a baseline caller. Fails when such a shared weak symbol exists.
set -euo pipefail
lib=$1
shared=$(nm -C "$lib" | awk '$2=="W"||$2=="V"' | cut -c20- | grep -v 'prim::' | grep -v '^DW\.ref\.' | sort -u || true)
if [ -n "$shared" ]; then
  echo "weak symbols shared between processor variants:"
  echo "$shared"
  exit 1
fi
echo "no weak symbols outside the variant namespaces"
