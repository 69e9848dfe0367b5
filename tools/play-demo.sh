#!/usr/bin/env bash
# Builds the engine and the demo game, then starts the demo in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build engine demo_game
exec build/engine --game build/demo/game "$@"
