#!/usr/bin/env bash
# Builds the engine and the demo game, installs the demo's settings key and starts the demo
# in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build engine install-game demo_game
build/install-game build/demo/game
exec build/engine "$@"
