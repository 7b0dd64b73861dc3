#!/usr/bin/env bash
# Cold start to first paint, and the resident memory of the whole process
# tree a few seconds later: nolt against our minimal WebKitGTK window, in
# the same run, alternating, under Xvfb. Prints medians and ratios.
#   bench/startup.sh [rounds]      (NOLT_BUILD_DIR picks the build)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${NOLT_BUILD_DIR:-$ROOT/build}"
ROUNDS="${1:-7}"
SETTLE="${NOLT_BENCH_SETTLE:-3}"

if [ -z "${NOLT_BENCH_INNER:-}" ]; then
  export WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1 GTK_A11Y=none GTK_USE_PORTAL=0 GDK_BACKEND=x11
  NOLT_BENCH_INNER=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$0" "$ROUNDS"
fi

# Sum over a process and all its descendants of a /proc figure in kB.
tree_pids() {
  local pid="$1"
  echo "$pid"
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do tree_pids "$child"; done
}
tree_kb() {
  local total=0 pid kb
  for pid in $(tree_pids "$1"); do
    kb=$(awk -v key="$2:" '$1 == key { print $2 }' /proc/"$pid"/"$3" 2>/dev/null || true)
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}

measure() {  # measure <label> <command...>  -> "ms rss_kb pss_kb"
  local label="$1"; shift
  local out; out="$(mktemp)"
  local start; start=$(date +%s%3N)
  NOLT_BENCH=1 "$@" >"$out" 2>/dev/null &
  local pid=$!
  local paint=""
  for _ in $(seq 1 600); do
    paint=$(awk '/^first-paint / { print $2; exit }' "$out")
    [ -n "$paint" ] && break
    sleep 0.02
  done
  sleep "$SETTLE"
  local rss pss
  rss=$(tree_kb "$pid" VmRSS status)
  pss=$(tree_kb "$pid" Pss smaps_rollup)
  for p in $(tree_pids "$pid" | tac); do kill "$p" 2>/dev/null || true; done
  wait "$pid" 2>/dev/null || true
  rm -f "$out"
  [ -n "$paint" ] || { echo "$label never painted" >&2; exit 1; }
  echo "$((paint - start)) $rss $pss"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

declare -a app_ms app_rss app_pss min_ms min_rss min_pss
for round in $(seq 1 "$ROUNDS"); do
  # Alternate which one goes first, so neither always finds the caches warm.
  if [ $((round % 2)) -eq 1 ]; then order="app min"; else order="min app"; fi
  for who in $order; do
    if [ "$who" = app ]; then
      read -r ms rss pss < <(measure nolt "$BUILD/nolt")
      app_ms+=("$ms"); app_rss+=("$rss"); app_pss+=("$pss")
    else
      read -r ms rss pss < <(measure minimal "$BUILD/nolt-minimal-window")
      min_ms+=("$ms"); min_rss+=("$rss"); min_pss+=("$pss")
    fi
  done
  echo "round $round: nolt ${app_ms[-1]} ms ${app_rss[-1]} kB RSS / minimal ${min_ms[-1]} ms ${min_rss[-1]} kB RSS"
done

a_ms=$(printf '%s\n' "${app_ms[@]}" | median); m_ms=$(printf '%s\n' "${min_ms[@]}" | median)
a_rss=$(printf '%s\n' "${app_rss[@]}" | median); m_rss=$(printf '%s\n' "${min_rss[@]}" | median)
a_pss=$(printf '%s\n' "${app_pss[@]}" | median); m_pss=$(printf '%s\n' "${min_pss[@]}" | median)
echo
printf 'first paint  nolt %8s ms   minimal %8s ms   ratio %.3f  (target <= 1.15)\n' "$a_ms" "$m_ms" "$(echo "$a_ms / $m_ms" | bc -l)"
printf 'RSS (tree)   nolt %8s kB   minimal %8s kB   ratio %.3f  (target <= 1.15)\n' "$a_rss" "$m_rss" "$(echo "$a_rss / $m_rss" | bc -l)"
printf 'PSS (tree)   nolt %8s kB   minimal %8s kB   ratio %.3f\n' "$a_pss" "$m_pss" "$(echo "$a_pss / $m_pss" | bc -l)"
