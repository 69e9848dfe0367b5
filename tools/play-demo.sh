#!/usr/bin/env bash
# Installs the packages (tools/setup.sh, which skips what is there), builds the engine and
# the demo game, installs the demo's settings key and starts the demo in a window: the start-up
# dialog first, then the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build engine install-game demo_game
build/install-game build/demo/game
exec build/engine "$@"
