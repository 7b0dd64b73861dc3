// Bounded memory: the window's tree PSS (nolt and all its children, from
// /proc/*/smaps_rollup) with 1, 4, 10 and 32 realm content tabs open, each
// opened as a user opens it (Ctrl+T, the realm typed in the address field),
// with the Live realm tabs setting at each limit of NOLT_BENCH_LIMITS; 32
// is no limit at all, since there are never more tabs. Every program starts
// afresh with the setting in its settings.toml, in a rotating order; the
// figures are medians, with ratios to no limit. Then the cost of the limit:
// returning to a tab whose view was discarded (from the select to the first
// frame that draws its page, as bench.content_times reports it) against
// returning to a live one.
//
// Run through bench/window.sh content_limit.mjs. NOLT_BENCH_ROUNDS sets the
// rounds (default 3); NOLT_BENCH_LIMITS the limits besides none (default "2,4,6,8").
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';

import { startRegistry } from '../tools/nolt-registry/start.mjs';
import { startApp, submitAddress, until } from '../tests/app/webdriver.mjs';
import { commandOf, fixed, median, pssKb, sleep, tree } from './proc.mjs';

const ROUNDS = Number(process.env.NOLT_BENCH_ROUNDS ?? 3);
// No limit (32) is always measured: the ratios are to it.
const LIMITS = [...new Set([32, ...(process.env.NOLT_BENCH_LIMITS ?? '2,4,6,8').split(',').map(Number)])];
const COUNTS = [1, 4, 10, 32];
const REALMS = ['atlas', 'orchard', 'lab'];
const SETTLE_MS = 3000; // before each memory reading
const RETURNS = 4; // returns to a discarded tab and to a live one, per program

const webProcesses = (root) => tree(root).filter((p) => commandOf(p).startsWith('WebKitWebProces')).length;

async function startNolt(registry, limit) {
  const home = mkdtempSync(join(tmpdir(), 'nolt-limit-bench-'));
  mkdirSync(join(home, '.vorn', 'browser'), { recursive: true });
  writeFileSync(join(home, '.vorn', 'browser', 'settings.toml'), `live_realm_tabs = ${limit}\n`);
  const { driver, session } = await startApp({
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    NOLT_BENCH: '1',
    VORN_REGISTRY_URL: registry.base,
    VORN_GATEWAY_URL: registry.gateway,
  });
  await until(session, 'return !!(window.__NOLT__ && document.querySelector(\'input[aria-label="Address"]\'))', 'the interface');
  await until(session, "return document.querySelector('[data-status-line]')?.textContent === 'builtin · home'", 'the home tab');
  await session.execute(`window.__commits = []; window.__NOLT__.on("content.committed", (e) => window.__commits.push(e));`);
  const pid = tree(driver.pid).find((p) => commandOf(p) === 'nolt');
  const op = async (name, args = {}) => {
    const reply = await session.invoke(`shell:${name}`, args);
    if ('error' in reply) throw new Error(`${name}: ${reply.error}`);
    return reply.ok;
  };
  const activeTab = () => session.execute(`return document.querySelector('[role="tab"][aria-selected="true"]')?.dataset.tabId`);
  const pressCtrl = (key) => session.execute(`window.dispatchEvent(new KeyboardEvent("keydown", { key: arguments[0], ctrlKey: true, bubbles: true, cancelable: true }))`, key);
  const times = async (tab, key, after = 0) => {
    for (let i = 0; i < 600; i++) {
      const t = await op('bench.content_times', { tab }).catch(() => null);
      if (t !== null && t[key] !== null && t[key] > after) return t;
      await sleep(25);
    }
    throw new Error(`${tab}: no frame drew its page (${key})`);
  };
  const tabs = [];
  return {
    pid,
    tabs,
    op,
    times,
    async open(realm, first) {
      if (!first) {
        const before = await activeTab();
        await pressCtrl('t');
        await until(session, `return document.querySelector('[role="tab"][aria-selected="true"]')?.dataset.tabId !== ${JSON.stringify(before)}`, 'a new tab');
      }
      const tab = await activeTab();
      tabs.push(tab);
      await submitAddress(session, realm);
      await until(session, `return window.__commits.some((e) => e.tab === ${JSON.stringify(tab)})`, `${realm} to commit`, 1200);
      await times(tab, 'painted');
    },
    /** Selects tab `index` (through the tab strip); when it was discarded, the first frame of its page after its load, else after its show. */
    async select(index) {
      const tab = tabs[index];
      const live = (await op('bench.content_views')).live.includes(tab);
      const before = await op('bench.content_times', { tab }).catch(() => null);
      // A press and release on the tab, as the strip's pointer gesture reads a click.
      await session.execute(
        `const el = document.querySelector(arguments[0]);
         el.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, button: 0, clientX: 1, clientY: 1 }));
         window.dispatchEvent(new PointerEvent("pointerup", { bubbles: true, button: 0, clientX: 1, clientY: 1 }));`,
        `[data-tab-id="${tab}"]`,
      );
      if (live) {
        const t = await times(tab, 'shown', before?.show ?? 0);
        return { live, ms: t.shown - t.show };
      }
      const t = await times(tab, 'painted', before?.painted ?? 0);
      return { live, ms: t.painted - t.request };
    },
    views: () => op('bench.content_views'),
    async stop() {
      await session.delete();
      driver.kill();
      await sleep(300);
      rmSync(home, { recursive: true, force: true });
    },
  };
}

const registry = await startRegistry();
const figures = Object.fromEntries(LIMITS.map((l) => [l, { pss: Object.fromEntries(COUNTS.map((c) => [c, []])), live: {}, processes: {}, discarded: [], kept: [] }]));
console.log(
  `load average at the start: ${loadavg()
    .map((l) => l.toFixed(2))
    .join(' ')}; ${ROUNDS} rounds; limits ${LIMITS.join(', ')}`,
);
try {
  for (let round = 0; round < ROUNDS; round++) {
    for (let k = 0; k < LIMITS.length; k++) {
      const limit = LIMITS[(k + round) % LIMITS.length];
      const f = figures[limit];
      const nolt = await startNolt(registry, limit);
      try {
        for (let n = 1; n <= 32; n++) {
          await nolt.open(REALMS[(n - 1) % REALMS.length], n === 1);
          if (COUNTS.includes(n)) {
            await sleep(SETTLE_MS);
            f.pss[n].push(pssKb(nolt.pid));
            f.live[n] = (await nolt.views()).live.length;
            f.processes[n] = webProcesses(nolt.pid);
          }
        }
        // Back to the oldest tabs (discarded under a limit) and to the newest (live).
        for (let i = 0; i < RETURNS; i++) {
          const old = await nolt.select(i);
          (old.live ? f.kept : f.discarded).push(old.ms);
          await sleep(500);
          const recent = await nolt.select(31 - i);
          (recent.live ? f.kept : f.discarded).push(recent.ms);
          await sleep(500);
        }
      } finally {
        await nolt.stop();
      }
      console.log(`round ${round + 1}, limit ${limit}: ${COUNTS.map((c) => `${c} tabs ${fixed(f.pss[c].at(-1) / 1024)} MB`).join(', ')}`);
    }
  }
  const mb = (kb) => fixed(kb / 1024);
  const base = figures[32];
  console.log(`\ntree PSS of the window with realm content tabs open (median MB of ${ROUNDS} rounds; live views / web processes in brackets)`);
  console.log(`${'limit'.padEnd(9)} ${COUNTS.map((c) => `${c} tabs`.padStart(20)).join(' ')}`);
  for (const limit of LIMITS) {
    const f = figures[limit];
    console.log(`${(limit === 32 ? 'none (32)' : String(limit)).padEnd(9)} ${COUNTS.map((c) => `${mb(median(f.pss[c]))} (${f.live[c]}/${f.processes[c]})`.padStart(20)).join(' ')}`);
  }
  console.log(`ratios to no limit:`);
  for (const limit of LIMITS.filter((l) => l !== 32)) {
    console.log(`${String(limit).padEnd(9)} ${COUNTS.map((c) => fixed(median(figures[limit].pss[c]) / median(base.pss[c]), 3).padStart(20)).join(' ')}`);
  }
  const perView = (median(base.pss[32]) - median(base.pss[10])) / 22;
  console.log(`one more live view (no limit, (32 - 10) / 22): ${mb(perView)} MB`);
  console.log(`\nreturning to a tab: select to the first frame with its page (median ms)`);
  for (const limit of LIMITS) {
    const f = figures[limit];
    console.log(`${(limit === 32 ? 'none (32)' : String(limit)).padEnd(9)} live ${fixed(median(f.kept))} (${f.kept.length})   discarded ${fixed(median(f.discarded))} (${f.discarded.length})`);
  }
  console.log(
    `load average at the end: ${loadavg()
      .map((l) => l.toFixed(2))
      .join(' ')}`,
  );
} finally {
  await registry.stop();
}
