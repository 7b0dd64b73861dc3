// Where a renderer's main-thread time went, from a Chromium trace: the
// trace events of the busiest CrRendererMain thread, nested by time and
// summed by their path from the task that ran them (so "TimerFire >
// FunctionCall" and "OnHandleInputEvent > … > FunctionCall" stay apart),
// in ms per `units` (per key, say). Used by ui_bench.mjs --trace.

/** The categories whose events make the tree: tasks, input, frames, script, style, layout, paint, commit, GC. */
export const TRACE_CATEGORIES = ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink', 'cc', 'input', 'benchmark', 'v8', 'v8.execute', 'disabled-by-default-v8.gc'];

function busiestRendererMain(events) {
  const mains = new Set(events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`));
  const count = new Map();
  for (const e of events) {
    const k = `${e.pid}:${e.tid}`;
    if (mains.has(k)) count.set(k, (count.get(k) ?? 0) + 1);
  }
  return [...count].sort((a, b) => b[1] - a[1])[0]?.[0] ?? null;
}

/** Complete (X) and begin/end (B/E) events of one thread as [start, end] intervals, parents before children. */
function intervalsOf(events, thread) {
  const intervals = [];
  const open = [];
  for (const e of events.filter((x) => `${x.pid}:${x.tid}` === thread).sort((a, b) => a.ts - b.ts)) {
    if (e.ph === 'X') intervals.push({ name: e.name, ts: e.ts, end: e.ts + (e.dur ?? 0) });
    else if (e.ph === 'B') open.push({ name: e.name, ts: e.ts });
    else if (e.ph === 'E' && open.length > 0) intervals.push({ ...open.pop(), end: e.ts });
  }
  return intervals.sort((a, b) => a.ts - b.ts || b.end - a.end);
}

/**
 * Lines of the tree, deepest `depth` levels, paths under `minMs` per unit
 * left out: "  ms/unit  count  name", indented by depth. Empty when the
 * trace holds no renderer main thread.
 */
export function mainThreadTree(events, units, { depth = 6, minMs = 0.05 } = {}) {
  const thread = busiestRendererMain(events);
  if (thread === null) return [];
  const paths = new Map();
  const stack = [];
  for (const iv of intervalsOf(events, thread)) {
    while (stack.length > 0 && stack[stack.length - 1].end <= iv.ts) stack.pop();
    stack.push(iv);
    if (stack.length > depth) continue;
    const path = stack.map((s) => s.name).join('\u0000');
    const node = paths.get(path) ?? { us: 0, n: 0 };
    node.us += iv.end - iv.ts;
    node.n++;
    paths.set(path, node);
  }
  const perUnit = (us) => us / 1000 / units;
  return [...paths]
    .filter(([, node]) => perUnit(node.us) >= minMs)
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
    .map(([path, node]) => {
      const names = path.split('\u0000');
      return `${perUnit(node.us).toFixed(3).padStart(8)} ${String(node.n).padStart(6)}  ${'  '.repeat(names.length - 1)}${names.at(-1)}`;
    });
}
