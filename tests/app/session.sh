#!/usr/bin/env bash
# The app tests proper, run by scripts/tiers/40-app inside its private X
# display and session bus: a window manager when there is one, the shell's
# native tests that need a display, then tests/app/*.test.mjs one file at a
# time.
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"

# A window manager lets the tests see maximise and minimise really happen.
if command -v openbox >/dev/null; then
  openbox --sm-disable >/dev/null 2>&1 &
  WM_PID=$!
  trap 'kill "$WM_PID" 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then export NOLT_TEST_WM=1; break; fi
    sleep 0.05
  done
fi
for native in ${NOLT_DISPLAY_TESTS:-}; do "$native" --gtest_brief=1; done
node --test --test-concurrency=1 --test-timeout=60000 "$HERE"/*.test.mjs
