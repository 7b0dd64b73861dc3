#!/usr/bin/env bash
# Runs a window benchmark (bench/bridge.mjs by default, or the script named)
# against the built app under Xvfb and a private session bus.
#   bench/window.sh [bridge.mjs | window_memory.mjs]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${NOLT_BUILD_DIR:-$ROOT/build}"
SCRIPT="${1:-bridge.mjs}"
[ -f "$ROOT/bench/$SCRIPT" ] || { echo "window.sh: no bench/$SCRIPT" >&2; exit 2; }
export NOLT_APP="$BUILD/nolt"
export WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1 GTK_A11Y=none GTK_USE_PORTAL=0 GDK_BACKEND=x11
exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node "$ROOT/bench/$SCRIPT"
