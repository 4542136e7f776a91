#!/usr/bin/env bash
# Installs what is needed, builds and runs the game.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target kolvarine
exec build/kolvarine "$@"
