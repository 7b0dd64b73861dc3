#!/usr/bin/env bash
# Peak resident memory of one registry call, per byte of the body it carries.
# For snapshot bodies of about 1, 8 and 32 MiB made by the sample registry
# (--computes N), one nolt-cli process per call is measured with
# /usr/bin/time: registry_snapshot and navigate against that registry, and
# realm_badges against an entity document of the same size (the same
# generated data under "registry", beside its badges). Two more documents of
# the same size are navigated: one whose computes carry only their required
# keys, the most records a body can hold ("small computes"), and one that is
# nearly all free-form "stats" ("stats bomb", one long series: the sample
# registry reads a flat object of a million keys in quadratic time). "Above idle" is the peak of
# the same call with a body of a few hundred bytes subtracted, so the figure
# is what the body costs. Target: at most 4x the body.
#   bench/memory.sh [MIB...]    (default 1 8 32; NOLT_BUILD_DIR picks the build)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${NOLT_BUILD_DIR:-$ROOT/build}"
CLI="$BUILD/nolt-cli"
REGISTRY="$BUILD/nolt-registry"
for tool in "$CLI" "$REGISTRY" /usr/bin/time; do
  [ -x "$tool" ] || { echo "memory.sh: $tool is missing" >&2; exit 1; }
done
command -v node >/dev/null || { echo "memory.sh: node is missing" >&2; exit 1; }

get() { node -e 'fetch(process.argv[1]).then((r) => r.text()).then((t) => process.stdout.write(t))' "$1"; }

WORK="$(mktemp -d)"
REGISTRY_PID=""
cleanup() {
  if [ -n "$REGISTRY_PID" ]; then kill "$REGISTRY_PID" 2>/dev/null || true; wait "$REGISTRY_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

start_registry() {  # start_registry ARGS...  -> sets URL
  "$REGISTRY" --port 0 "$@" >"$WORK/registry.out" 2>&1 &
  REGISTRY_PID=$!
  for _ in $(seq 1 1200); do
    URL=$(sed -n 's/^listening on \(http:[^ ]*\).*/\1/p' "$WORK/registry.out")
    [ -n "$URL" ] && return
    sleep 0.05
  done
  echo "memory.sh: nolt-registry did not come up" >&2
  exit 1
}

stop_registry() {
  kill "$REGISTRY_PID" 2>/dev/null || true
  wait "$REGISTRY_PID" 2>/dev/null || true
  REGISTRY_PID=""
}

peak_kb() {  # peak_kb COMMAND JSON -> max RSS of one nolt-cli call, in kB
  VORN_REGISTRY_URL="$URL" /usr/bin/time -f %M -o "$WORK/time" "$CLI" call "$1" "$2" >"$WORK/answer" 2>"$WORK/error" ||
    { echo "memory.sh: $1 failed: $(cat "$WORK/error")" >&2; exit 1; }
  tail -n 1 "$WORK/time"
}

# Compute count for a body of `bytes`, from the size of a 1000-compute body.
start_registry --computes 1000
per_thousand=$(get "$URL/api/registry" | wc -c)
stop_registry

# An entity document around a generated snapshot body, for realm_badges.
entity_data() {  # entity_data BODYFILE OUT
  { printf '{"snapshot":{"phase":"2"},"entities":{"bench":{"badges":{"realm":"bench","key":true,"verified":true},"registry":'
    cat "$1"
    printf '}}}'; } >"$2"
}

# A snapshot of about BYTES whose bulk is SHAPE: "small" computes with only
# their required keys, or one free-form "stats" object.
shaped_data() {  # shaped_data SHAPE BYTES OUT
  node - "$1" "$2" "$3" <<'JS'
const [shape, bytes, out] = process.argv.slice(2);
const fs = require("fs");
const target = Number(bytes);
const snapshot = { phase: "2", computes: [{ id: "c", name: "compute00001", nodeId: "n", image: "i", visibility: "public", class: "cpu", status: "available" }] };
const parts = [];
let size = 0;
for (let i = 0; size < target; i++) {
  const part = shape === "small"
    ? JSON.stringify({ id: `${i}`, name: i === 0 ? "compute00001" : `c${i}`, nodeId: "n", image: "i", visibility: "v", class: "c", status: "s" })
    : `[${i},"v${i}",{"n":null}]`;
  parts.push(part);
  size += part.length + 1;
}
const body = shape === "small"
  ? `{"phase":"2","computes":[${parts.join(",")}]}`
  : JSON.stringify(snapshot).replace('{"phase"', `{"stats":{"series":[${parts.join(",")}]},"phase"`);
fs.writeFileSync(out, `{"snapshot":${body}}`);
JS
}

measure_shape() {  # measure_shape SHAPE BYTES -> "body_bytes navigate_kb"
  trap stop_registry EXIT  # a subshell: the script's own trap does not see its registry
  shaped_data "$1" "$2" "$WORK/shaped.json"
  start_registry --data "$WORK/shaped.json"
  get "$URL/api/registry" >"$WORK/body.json"
  local body navigate
  body=$(wc -c <"$WORK/body.json")
  navigate=$(peak_kb navigate '{"input":"compute00001"}')
  grep -q '"kind":"term"' "$WORK/answer" || { echo "memory.sh: navigate did not see the $1 document's computes" >&2; exit 1; }
  stop_registry
  echo "$body $navigate"
}

measure() {  # measure COMPUTES -> "body_bytes snapshot_kb navigate_kb badges_kb"
  trap stop_registry EXIT  # a subshell: the script's own trap does not see its registry
  start_registry --computes "$1"
  get "$URL/api/registry" >"$WORK/body.json"
  local body snapshot navigate
  body=$(wc -c <"$WORK/body.json")
  snapshot=$(peak_kb registry_snapshot '{}')
  navigate=$(peak_kb navigate '{"input":"compute00001"}')
  stop_registry
  entity_data "$WORK/body.json" "$WORK/entity.json"
  start_registry --data "$WORK/entity.json"
  local badges; badges=$(peak_kb realm_badges '{"realm":"bench"}')
  grep -q '"verified":true' "$WORK/answer" || { echo "memory.sh: realm_badges did not read the marks" >&2; exit 1; }
  stop_registry
  echo "$body $snapshot $navigate $badges"
}

read -r _ idle_snapshot idle_navigate idle_badges <<<"$(measure 0)"
printf '%-8s %12s  %-28s %-28s %-28s %-28s %-28s\n' size body registry_snapshot navigate realm_badges \
  "navigate (small computes)" "navigate (stats bomb)"
sizes=("$@")
[ $# -gt 0 ] || sizes=(1 8 32)
for mib in "${sizes[@]}"; do
  target=$((mib * 1024 * 1024))
  # The client refuses bodies over 32 MiB, and the numbers in the generated
  # records grow longer with their count: stay some way under it.
  [ "$mib" -ge 32 ] && target=$((target - 2 * 1024 * 1024))
  computes=$((target * 1000 / per_thousand))
  read -r body snapshot navigate badges <<<"$(measure "$computes")"
  read -r small_body small <<<"$(measure_shape small "$target")"
  read -r stats_body stats <<<"$(measure_shape stats "$target")"
  cell() {  # cell PEAK IDLE [BODY] -> "MB above idle (ratio x body)"
    awk -v peak="$1" -v idle="$2" -v body="${3:-$body}" \
      'BEGIN { above = (peak - idle) * 1024; printf "%7.1f MB %5.2fx body", above / 1048576, above / body }'
  }
  printf '%-8s %12s  %-28s %-28s %-28s %-28s %-28s\n' "${mib} MiB" "$body" \
    "$(cell "$snapshot" "$idle_snapshot")" "$(cell "$navigate" "$idle_navigate")" "$(cell "$badges" "$idle_badges")" \
    "$(cell "$small" "$idle_navigate" "$small_body")" "$(cell "$stats" "$idle_navigate" "$stats_body")"
done
