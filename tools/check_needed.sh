#!/usr/bin/env bash
# Fails when the program needs any shared library but libc and libdl.
#   tools/check_needed.sh PROGRAM
set -euo pipefail
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "$1 needs: $(echo $needed)"
[ -n "$needed" ] || { echo "no NEEDED entries: not a dynamic program" >&2; exit 1; }
bad=$(echo "$needed" | grep -v -E '^lib(c|dl)\.so(\.[0-9]+)*$' || true)
[ -z "$bad" ] || { echo "unexpected: $(echo $bad)" >&2; exit 1; }
