#!/usr/bin/env bash
# Builds Korvane and starts the palette on the user's display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target korvane
exec build/korvane "$@"
