#!/usr/bin/env bash
# Cold start to first paint, and the memory and CPU use of the whole process
# tree over the few seconds after it, against our minimal WebKitGTK window:
# every variant in the same run, interleaved (the order rotates every round),
# under Xvfb and a private session bus. Prints medians, and ratios to the
# first variant. The first paint is the first frame that shows the page: for
# nolt, the first one drawn after the load, once the interface has drawn its
# chrome.
#
#   bench/startup.sh [options] [rounds]          (default 9 rounds)
#     --ladder          the minimal window with nolt's ingredients switched on
#                       one at a time, then all of them, then the real
#                       interface bundle, then nolt itself
#     --with NAME=CMD   one more variant (for example an older build of nolt)
#     --busy            keep both cores busy with two loops meanwhile
#     --timeline        after the rounds, one NOLT_TRACE=1 run of nolt and of
#                       the minimal window, their phases side by side
#   NOLT_BUILD_DIR picks the build; NOLT_BENCH_SETTLE the seconds between the
#   first paint and the memory reading (default 3).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${NOLT_BUILD_DIR:-$ROOT/build}"
SETTLE="${NOLT_BENCH_SETTLE:-3}"

if [ -z "${NOLT_BENCH_INNER:-}" ]; then
  # The same environment for every variant: X11, no compositing, no
  # accessibility bus, no portal.
  export WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1 GTK_A11Y=none GTK_USE_PORTAL=0 GDK_BACKEND=x11
  NOLT_BENCH_INNER=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$0" "$@"
fi

ROUNDS=9
LADDER=0
BUSY=0
TIMELINE=0
declare -a names=() commands=()
add() { names+=("$1"); commands+=("$2"); }

declare -a extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --ladder) LADDER=1 ;;
    --busy) BUSY=1 ;;
    --timeline) TIMELINE=1 ;;
    --with) extra+=("$2"); shift ;;
    --with=*) extra+=("${1#--with=}") ;;
    [0-9]*) ROUNDS="$1" ;;
    *) echo "startup.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

MIN="$BUILD/nolt-minimal-window"
if [ "$LADDER" = 1 ]; then
  [ -f "$ROOT/ui/dist/index.html" ] || { echo "startup.sh: --ladder needs ui/dist (npm run build)" >&2; exit 2; }
  add "bare window" "$MIN"
  add "+ unique application id" "$MIN --app-id"
  add "+ secure CORS custom scheme" "$MIN --scheme"
  add "+ content manager, reply handler, start script" "$MIN --content"
  add "+ hidden title bar" "$MIN --titlebar"
  add "+ overlay with GTK buttons" "$MIN --overlay"
  add "all of the above" "$MIN --all"
  add "all + interface bundle" "$MIN --all --bundle=$ROOT/ui/dist"
  add "nolt" "$BUILD/nolt"
else
  add "minimal" "$MIN"
  add "nolt" "$BUILD/nolt"
fi
# Without a GPU (no render node: nolt's own test, in src/shell/engine.cpp)
# nolt draws with cairo and keeps GTK from loading GL, where a bare window
# draws with GL on the CPU: each program the other way too, for like-for-like
# ratios. (GDK_DEBUG is GTK 4.8's switch, GDK_DISABLE that of 4.16 on.)
if ! compgen -G "/dev/dri/renderD*" >/dev/null; then
  add "minimal, cairo, no GL in GTK" "env GSK_RENDERER=cairo GDK_DEBUG=gl-disable GDK_DISABLE=gl $MIN"
  add "nolt, drawn with GL" "env GSK_RENDERER=ngl $BUILD/nolt"
fi
for spec in "${extra[@]}"; do add "${spec%%=*}" "${spec#*=}"; done

declare -a busy_pids=()
stop_busy() { for p in "${busy_pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap stop_busy EXIT
if [ "$BUSY" = 1 ]; then
  for _ in 1 2; do
    bash -c 'while :; do :; done' &
    busy_pids+=("$!")
  done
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

# CPU time in clock ticks used so far by a process and all its descendants
# (the fields after the command name, which may hold spaces).
tree_ticks() {
  local total=0 pid ticks
  for pid in $(tree_pids "$1"); do
    ticks=$(sed 's/^.*) //' /proc/"$pid"/stat 2>/dev/null | awk '{ print $12 + $13 }' || true)
    total=$((total + ${ticks:-0}))
  done
  echo "$total"
}
TICKS_PER_SECOND=$(getconf CLK_TCK)

# measure <command line>  -> "ms rss_kb pss_kb cpu"; cpu is the CPU time the
# tree used in the settle seconds after the first paint, in thousandths of
# one core (a window that keeps redrawing at rest shows here). With TRACE_OUT
# set, the run is traced and its timeline kept in that file.
measure() {
  local out; out="$(mktemp)"
  local start; start=$(date +%s%3N)
  if [ -n "${TRACE_OUT:-}" ]; then
    # shellcheck disable=SC2086
    NOLT_BENCH=1 NOLT_TRACE=1 $1 >"$out" 2>"$TRACE_OUT" &
  else
    # shellcheck disable=SC2086
    NOLT_BENCH=1 $1 >"$out" 2>/dev/null &
  fi
  local pid=$!
  local paint=""
  for _ in $(seq 1 1500); do
    paint=$(awk '/^first-paint / { print $2; exit }' "$out")
    [ -n "$paint" ] && break
    sleep 0.02
  done
  local ticks_at_paint; ticks_at_paint=$(tree_ticks "$pid")
  sleep "$SETTLE"
  local cpu
  cpu=$((($(tree_ticks "$pid") - ticks_at_paint) * 1000 / TICKS_PER_SECOND / SETTLE))
  local rss pss
  rss=$(tree_kb "$pid" VmRSS status)
  pss=$(tree_kb "$pid" Pss smaps_rollup)
  for p in $(tree_pids "$pid" | tac); do kill "$p" 2>/dev/null || true; done
  wait "$pid" 2>/dev/null || true
  rm -f "$out"
  [ -n "$paint" ] || { echo "$1 never painted" >&2; exit 1; }
  echo "$((paint - start)) $rss $pss $cpu"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

count=${#names[@]}
declare -A ms rss pss cpu
echo "$count variants, $ROUNDS rounds$([ "$BUSY" = 1 ] && echo ', both cores busy')"
for round in $(seq 1 "$ROUNDS"); do
  line="round $round:"
  # Rotate the order, so that no variant always runs first or last.
  for k in $(seq 0 $((count - 1))); do
    i=$(((k + round - 1) % count))
    read -r m r p c < <(measure "${commands[$i]}")
    ms[$i]+="$m "; rss[$i]+="$r "; pss[$i]+="$p "; cpu[$i]+="$c "
    line+=" [$i] $m ms"
  done
  echo "$line"
done

echo
printf '%-48s %9s %7s %10s %7s %10s %7s %6s\n' variant "paint ms" ratio "RSS kB" ratio "PSS kB" ratio "CPU ‰"
base_ms="" base_rss="" base_pss=""
for i in $(seq 0 $((count - 1))); do
  m=$(printf '%s\n' ${ms[$i]} | median)
  r=$(printf '%s\n' ${rss[$i]} | median)
  p=$(printf '%s\n' ${pss[$i]} | median)
  c=$(printf '%s\n' ${cpu[$i]} | median)
  if [ -z "$base_ms" ]; then base_ms=$m; base_rss=$r; base_pss=$p; fi
  printf '%-48s %9s %7.3f %10s %7.3f %10s %7.3f %6s\n' "${names[$i]}" "$m" "$(echo "$m / $base_ms" | bc -l)" \
    "$r" "$(echo "$r / $base_rss" | bc -l)" "$p" "$(echo "$p / $base_pss" | bc -l)" "$c"
done
echo "targets for nolt: first paint <= 1.15, RSS and PSS <= 1.10 (ratios to the first row)"
echo "CPU ‰: CPU time of the whole tree in the ${SETTLE} s after the first paint, in thousandths of one core"

if [ "$TIMELINE" = 1 ]; then
  echo
  min_trace=$(mktemp) app_trace=$(mktemp)
  TRACE_OUT="$min_trace" measure "$MIN" >/dev/null
  TRACE_OUT="$app_trace" measure "$BUILD/nolt" >/dev/null
  printf '%-24s %12s %12s\n' phase "minimal ms" "nolt ms"
  # Phases in the order nolt reached them; a phase the minimal window does not have shows "-".
  awk '$1 == "[trace]" { sub(/^\[trace\] +/, ""); ms = $1; sub(/^[^ ]+ ms  /, ""); print $0 "\t" ms }' "$app_trace" |
    sort -t$'\t' -k2 -n | while IFS=$'\t' read -r phase app_ms; do
      min_ms=$(awk -v want="$phase" '$1 == "[trace]" { ms = $2; line = $0; sub(/^\[trace\] +[^ ]+ ms  /, "", line); if (line == want) print ms }' "$min_trace")
      printf '%-24s %12s %12s\n' "$phase" "${min_ms:--}" "$app_ms"
    done
  rm -f "$min_trace" "$app_trace"
fi
