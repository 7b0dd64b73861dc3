#!/usr/bin/env bash
# Cold start to first paint, and the memory and CPU use of the whole process
# tree over the few seconds after it, against our minimal WebKitGTK window:
# every variant in the same run, interleaved (the order rotates every round),
# under Xvfb and a private session bus. Prints medians, and ratios to the
# baseline: the minimal window given the engine settings nolt gives itself
# (src/shell/engine.cpp: no JIT, a fixed malloc mmap threshold; without a
# GPU the cairo renderer and no GL in GTK), which any WebKitGTK program can
# take. The same window with GTK's
# defaults stands beside it, with ratios of its own. The first paint is the
# first frame that shows the page: for nolt, the first one drawn once the
# interface has drawn its chrome.
#
#   bench/startup.sh [options] [rounds]          (default 9 rounds)
#     --ladder          the minimal window with nolt's ingredients switched on
#                       one at a time, then all of them, then the real
#                       interface bundle, then nolt itself
#     --with NAME=CMD   one more variant (for example an older build of nolt)
#     --busy            keep both cores busy with two loops meanwhile
#     --timeline        after the rounds, one NOLT_TRACE=1 run of nolt and of
#                       both minimal windows, their phases side by side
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
# nolt's engine settings for this machine, as src/shell/engine.cpp chooses
# them: no JIT and a fixed malloc mmap threshold; without a GPU (no render
# node) the cairo renderer and no GL in GTK (GDK_DEBUG is GTK 4.8's switch,
# GDK_DISABLE that of 4.16 on).
ENGINE="env JSC_useJIT=false MALLOC_MMAP_THRESHOLD_=131072"
compgen -G "/dev/dri/renderD*" >/dev/null || ENGINE+=" GSK_RENDERER=cairo GDK_DEBUG=gl-disable GDK_DISABLE=gl"
LIKE="$ENGINE $MIN"
# The first row is the baseline, the second the default window.
add "minimal, nolt's engine settings" "$LIKE"
add "minimal, GTK's defaults" "$MIN"
if [ "$LADDER" = 1 ]; then
  [ -f "$ROOT/ui/dist/index.html" ] || { echo "startup.sh: --ladder needs ui/dist (npm run build)" >&2; exit 2; }
  add "+ unique application id" "$LIKE --app-id"
  add "+ secure CORS custom scheme" "$LIKE --scheme"
  add "+ the page given with the load" "$LIKE --scheme --html"
  add "+ content manager, start script" "$LIKE --content"
  add "+ hidden title bar" "$LIKE --titlebar"
  add "+ overlay with GTK buttons" "$LIKE --overlay"
  add "all of the above" "$LIKE --all"
  add "all + interface bundle" "$LIKE --all --bundle=$ROOT/ui/dist"
fi
add "nolt" "$BUILD/nolt"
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

# PSS in kB of a process tree by part: "ui web network rest", the UI
# process being the tree's root, and the rest the sandbox's helpers.
tree_pss_parts() {
  local ui=0 web=0 net=0 rest=0 pid kb comm
  for pid in $(tree_pids "$1"); do
    kb=$(awk '$1 == "Pss:" { print $2 }' /proc/"$pid"/smaps_rollup 2>/dev/null || true)
    comm=$(cat /proc/"$pid"/comm 2>/dev/null || true)
    if [ "$pid" = "$1" ]; then ui=$((ui + ${kb:-0}))
    elif [ "$comm" = WebKitWebProces ]; then web=$((web + ${kb:-0}))
    elif [ "$comm" = WebKitNetworkPr ]; then net=$((net + ${kb:-0}))
    else rest=$((rest + ${kb:-0})); fi
  done
  echo "$ui $web $net $rest"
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

# measure <command line>  -> "ms rss_kb pss_kb cpu ui web network rest"; cpu
# is the CPU time the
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
  local rss; rss=$(tree_kb "$pid" VmRSS status)
  # The tree's PSS is the sum of its parts, read in one pass.
  local parts; parts=$(tree_pss_parts "$pid")
  local pss; pss=$(echo "$parts" | awk '{ print $1 + $2 + $3 + $4 }')
  for p in $(tree_pids "$pid" | tac); do kill "$p" 2>/dev/null || true; done
  wait "$pid" 2>/dev/null || true
  rm -f "$out"
  [ -n "$paint" ] || { echo "$1 never painted" >&2; exit 1; }
  echo "$((paint - start)) $rss $pss $cpu $parts"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

count=${#names[@]}
declare -A ms rss pss cpu pss_ui pss_web pss_net pss_rest
echo "$count variants, $ROUNDS rounds$([ "$BUSY" = 1 ] && echo ', both cores busy'); load average $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 1 "$ROUNDS"); do
  line="round $round:"
  # Rotate the order, so that no variant always runs first or last.
  for k in $(seq 0 $((count - 1))); do
    i=$(((k + round - 1) % count))
    read -r m r p c pu pw pn pr < <(measure "${commands[$i]}")
    ms[$i]+="$m "; rss[$i]+="$r "; pss[$i]+="$p "; cpu[$i]+="$c "
    pss_ui[$i]+="$pu "; pss_web[$i]+="$pw "; pss_net[$i]+="$pn "; pss_rest[$i]+="$pr "
    line+=" [$i] $m ms"
  done
  echo "$line"
done

echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
# Each figure with its ratio to the baseline (first row) and to the default
# window (second row).
printf '%-48s %9s %6s %6s %9s %6s %6s %9s %6s %6s %6s\n' variant "paint ms" "/like" "/dflt" "RSS kB" "/like" "/dflt" \
  "PSS kB" "/like" "/dflt" "CPU ‰"
declare -a med_ms med_rss med_pss
for i in $(seq 0 $((count - 1))); do
  med_ms[$i]=$(printf '%s\n' ${ms[$i]} | median)
  med_rss[$i]=$(printf '%s\n' ${rss[$i]} | median)
  med_pss[$i]=$(printf '%s\n' ${pss[$i]} | median)
done
ratio() { echo "$1 / $2" | bc -l; }
for i in $(seq 0 $((count - 1))); do
  m=${med_ms[$i]} r=${med_rss[$i]} p=${med_pss[$i]}
  c=$(printf '%s\n' ${cpu[$i]} | median)
  printf '%-48s %9s %6.3f %6.3f %9s %6.3f %6.3f %9s %6.3f %6.3f %6s\n' "${names[$i]}" \
    "$m" "$(ratio "$m" "${med_ms[0]}")" "$(ratio "$m" "${med_ms[1]}")" \
    "$r" "$(ratio "$r" "${med_rss[0]}")" "$(ratio "$r" "${med_rss[1]}")" \
    "$p" "$(ratio "$p" "${med_pss[0]}")" "$(ratio "$p" "${med_pss[1]}")" "$c"
done
echo "targets for nolt: first paint <= 1.15, RSS and PSS <= 1.10 (ratios to the first row, /like)"
echo "CPU ‰: CPU time of the whole tree in the ${SETTLE} s after the first paint, in thousandths of one core"

# Where the PSS is: each part's median, with its ratio to the baseline's.
echo
printf '%-48s %9s %6s %9s %6s %9s %6s %9s\n' "PSS by process, kB" "UI" "/like" "web" "/like" "network" "/like" "helpers"
declare -a base_parts=()
for i in $(seq 0 $((count - 1))); do
  u=$(printf '%s\n' ${pss_ui[$i]} | median) w=$(printf '%s\n' ${pss_web[$i]} | median)
  n=$(printf '%s\n' ${pss_net[$i]} | median) h=$(printf '%s\n' ${pss_rest[$i]} | median)
  [ "$i" = 0 ] && base_parts=("$u" "$w" "$n")
  printf '%-48s %9s %6.3f %9s %6.3f %9s %6.3f %9s\n' "${names[$i]}" "$u" "$(ratio "$u" "${base_parts[0]}")" \
    "$w" "$(ratio "$w" "${base_parts[1]}")" "$n" "$(ratio "$n" "${base_parts[2]}")" "$h"
done

if [ "$TIMELINE" = 1 ]; then
  echo
  like_trace=$(mktemp) min_trace=$(mktemp) app_trace=$(mktemp)
  TRACE_OUT="$like_trace" measure "$LIKE" >/dev/null
  TRACE_OUT="$min_trace" measure "$MIN" >/dev/null
  TRACE_OUT="$app_trace" measure "$BUILD/nolt" >/dev/null
  printf '%-24s %12s %12s %12s\n' phase "like ms" "default ms" "nolt ms"
  # The ms of one phase in one trace, "-" where that program has no such phase.
  phase_ms() {
    awk -v want="$1" '$1 == "[trace]" { ms = $2; line = $0; sub(/^\[trace\] +[^ ]+ ms  /, "", line); if (line == want) { print ms; found = 1; exit } }
      END { if (!found) print "-" }' "$2"
  }
  # Phases in the order nolt reached them.
  awk '$1 == "[trace]" { sub(/^\[trace\] +/, ""); ms = $1; sub(/^[^ ]+ ms  /, ""); print $0 "\t" ms }' "$app_trace" |
    sort -t$'\t' -k2 -n | while IFS=$'\t' read -r phase app_ms; do
      printf '%-24s %12s %12s %12s\n' "$phase" "$(phase_ms "$phase" "$like_trace")" "$(phase_ms "$phase" "$min_trace")" "$app_ms"
    done
  rm -f "$like_trace" "$min_trace" "$app_trace"
fi
