#!/usr/bin/env bash
# The app tests proper, run by scripts/tiers/40-app inside its private X
# display and session bus: a window manager when there is one, the native
# window test, then tests/app/*.test.mjs one file at a time.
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
if [ -x "${NOLT_WINDOW_TEST:-}" ]; then "$NOLT_WINDOW_TEST" --gtest_brief=1; fi
node --test --test-concurrency=1 --test-timeout=60000 "$HERE"/*.test.mjs
