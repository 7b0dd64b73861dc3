// Page benchmarks, run by hand:  node bench/ui_pages_bench.mjs [--runs N] [--settings]
// (--settings runs part 4 alone)
//  1. registry page with 100 and 10,000 computes in the snapshot: time from
//     the click on its tile to the table on screen, and to toggle "Online
//     only" each way, in headless Chromium; the 10,000 / 100 ratios and the
//     longest main-thread task seen while rendering;
//  2. registry search over 10,000 computes: time per query (one frame is
//     16 ms), and the one-off preparation when a snapshot arrives;
//  3. size of the bundle (JS + CSS, gzip) against the interface budget;
//  4. Settings with 10,008 local names: time from the click on its tile to
//     the names list on screen (target < 300 ms), and main-thread time per
//     key typed into the address field while it is shown (target < 8 ms).
// Needs ui/node_modules; the registry here is generated, not the sample.

import { createServer } from 'node:http';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { buildUi, launchBrowser, serveStatic, UI } from '../ui/e2e/harness.mjs';

const runsArg = process.argv.indexOf('--runs');
const RUNS = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 7;
const BUNDLE_BUDGET_GZIP = 60 * 1024;
const SETTINGS_ONLY = process.argv.includes('--settings');

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const ms = (n) => `${n.toFixed(2)} ms`;

const STATUSES = ['available', 'busy', 'offline', 'draining'];
const WORDS = ['garage', 'tires', 'gpu', 'llama', 'weather', 'maps', 'chess', 'music', 'recipes', 'shop', 'news', 'cat'];
const CLASSES = ['cpu', 'gpu', 'edge'];

function computes(n) {
  return Array.from({ length: n }, (_, i) => ({
    id: `cmp-${i}`,
    name: `${WORDS[i % WORDS.length]}-${i}`,
    nodeId: `node-${i % 97}`,
    label: `${WORDS[(i * 7) % WORDS.length]} service ${i}`,
    image: `vorn/${WORDS[(i * 5) % WORDS.length]}-${WORDS[(i * 3) % WORDS.length]}:${i % 9}`,
    visibility: i % 5 === 0 ? 'private' : 'public',
    class: CLASSES[i % CLASSES.length],
    backend: i % 2 ? 'docker' : 'wasm',
    replicas: 1 + (i % 4),
    freeSlots: i % 3,
    status: STATUSES[i % STATUSES.length],
    lastSeen: '2026-12-14T05:00:00Z',
  }));
}

// A registry site whose size can be changed between runs.
let list = computes(100);
const registry = createServer((req, res) => {
  const path = new URL(req.url, 'http://x').pathname;
  const send = (status, body) => {
    res.writeHead(status, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
    res.end(JSON.stringify(body));
  };
  if (path === '/api/registry') return send(200, { registry: 'bench', phase: '2', peers: [], nodes: [], stats: {}, computes: list });
  if (path === '/api/registry/computes') return send(200, { computes: list, stats: { total: list.length } });
  return send(404, { error: 'not found' });
});
await new Promise((r) => registry.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${registry.address().port}`;

const out = mkdtempSync(join(tmpdir(), 'nolt-pages-bench-'));
buildUi(out, base);
const site = await serveStatic(out);

// 3. Bundle size.
let gz = 0;
for (const name of readdirSync(join(out, 'assets')).filter((n) => n.endsWith('.js') || n.endsWith('.css'))) {
  gz += gzipSync(readFileSync(join(out, 'assets', name)), { level: 9 }).length;
}

// 1. Registry page.
async function registryRun(page) {
  await page.goto(site.url);
  await page.locator('[data-page="home"]').waitFor();
  // Let the footer's own snapshot request finish before measuring.
  await page.waitForLoadState('networkidle');
  return page.evaluate(async () => {
    const longest = { value: 0 };
    const po = new PerformanceObserver((l) => {
      for (const e of l.getEntries()) longest.value = Math.max(longest.value, e.duration);
    });
    po.observe({ type: 'longtask' });
    const settle = () => new Promise((r) => setTimeout(r, 0));
    const tile = [...document.querySelectorAll('[data-page="home"] nav button')].find((b) => b.textContent.startsWith('vorn://registry.vorn'));
    const t0 = performance.now();
    tile.click();
    await new Promise((resolve) => {
      const check = () => document.querySelector('[data-page="registry"] tbody tr') && resolve();
      const mo = new MutationObserver(check);
      mo.observe(document.body, { childList: true, subtree: true });
      check();
    });
    void document.body.offsetHeight;
    const render = performance.now() - t0;
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const box = document.querySelector('[data-page="registry"] input[type="checkbox"]');
    const toggle = async () => {
      const t = performance.now();
      box.click();
      await settle();
      void document.body.offsetHeight;
      return performance.now() - t;
    };
    const on = await toggle();
    const rowsOn = document.querySelectorAll('[data-page="registry"] tbody tr[data-row]').length;
    const off = await toggle();
    await new Promise((r) => setTimeout(r, 50));
    po.disconnect();
    return { render, on, off, rowsOn, longest: longest.value };
  });
}

const results = {};
const b = await launchBrowser();
try {
  for (const n of SETTINGS_ONLY ? [] : [100, 10_000]) {
    list = computes(n);
    const runs = [];
    for (let i = 0; i < RUNS; i++) runs.push(await registryRun(b.page));
    results[n] = {
      render: median(runs.map((r) => r.render)),
      on: median(runs.map((r) => r.on)),
      off: median(runs.map((r) => r.off)),
      longest: Math.max(...runs.map((r) => r.longest)),
      rowsOn: runs[0].rowsOn,
    };
  }
} finally {
  await b.close();
}

// 4. Settings with a large name map, inside a stand-in shell that answers
// the names and the term list as the backend would (its terms are the
// registry's, not the names).
const NAME_COUNT = 10_008;
function namesShell(count) {
  const names = Array.from({ length: count }, (_, i) => [`name-${String(i).padStart(5, '0')}`, `vorn://realm-${i}.vorn/`]);
  const terms = [{ term: 'nolt', handler: 'nolt', description: 'Search the public nolt registry', source: 'builtin', origin: null }];
  const page = (label) => ({
    input: label,
    url: { scheme: 'vorn', label, host: `${label}.vorn`, path: '/', query: null, fragment: null, display: `vorn://${label}.vorn/` },
    hit: { kind: 'builtin', page: label, label },
    error: null,
  });
  window.__NOLT__ = {
    invoke(command, args) {
      if (command === 'navigate' && ['home', 'settings'].includes(args?.input)) return Promise.resolve(page(args.input));
      if (command === 'list_names') return Promise.resolve(names);
      if (command === 'list_terms') return Promise.resolve(terms);
      if (command === 'shell:deep_link.get_current') return Promise.resolve(null);
      if (command.startsWith('shell:event.')) return Promise.resolve(null);
      return Promise.reject('not in this benchmark');
    },
    on: () => () => undefined,
  };
}

/** Opens Settings (or only the home page) and types into the address field. */
async function settingsRun({ openSettings = true } = {}) {
  const s = await launchBrowser();
  try {
    await s.page.addInitScript(namesShell, NAME_COUNT);
    await s.page.goto(site.url);
    await s.page.waitForFunction(() => document.querySelector('[data-status-line]')?.textContent === 'builtin · home');
    await s.page.waitForLoadState('networkidle');
    const open = !openSettings
      ? { ms: 0, rows: 0 }
      : await s.page.evaluate(async () => {
          const tile = [...document.querySelectorAll('[data-page="home"] nav button')].find((b) => b.textContent.startsWith('vorn://settings.vorn'));
          const t0 = performance.now();
          tile.click();
          await new Promise((resolve) => {
            const check = () => document.querySelector('[data-page="settings"] ul[aria-label="Your names"] li') && resolve();
            const mo = new MutationObserver(check);
            mo.observe(document.body, { childList: true, subtree: true });
            check();
          });
          void document.body.offsetHeight;
          return { ms: performance.now() - t0, rows: document.querySelectorAll('ul[aria-label="Your names"] li').length };
        });
    // Typing into the address field with the page shown.
    const field = s.page.getByRole('combobox', { name: 'Address' });
    await field.click();
    await s.page.keyboard.press('Control+a');
    await s.page.keyboard.press('Backspace');
    await s.page.waitForTimeout(300);
    const cdp = await s.context.newCDPSession(s.page);
    await cdp.send('Performance.enable');
    const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const typed = 'weather tomorrow in the harbour';
    const before = await metric();
    for (const ch of typed) await s.page.keyboard.type(ch, { delay: 15 });
    await s.page.waitForTimeout(200);
    const after = await metric();
    const perKey = (name) => (((after[name] ?? 0) - (before[name] ?? 0)) * 1000) / typed.length;
    return { open: open.ms, rows: open.rows, key: perKey('TaskDuration'), style: perKey('RecalcStyleDuration'), layout: perKey('LayoutDuration') };
  } finally {
    await s.close();
  }
}

const settingsRuns = [];
const homeRuns = [];
for (let i = 0; i < RUNS; i++) {
  settingsRuns.push(await settingsRun());
  homeRuns.push(await settingsRun({ openSettings: false }));
}

// 2. Search, loaded through Vite so the page's own module is measured.
const { createServer: createVite } = await import(join(UI, 'node_modules', 'vite', 'dist', 'node', 'index.js'));
const vite = await createVite({ root: UI, logLevel: 'silent', server: { middlewareMode: true }, appType: 'custom' });
let search;
try {
  if (SETTINGS_ONLY) throw new Error('skipped');
  const { prepareComputes, searchPrepared } = await vite.ssrLoadModule('/pages/search.ts');
  const big = computes(10_000);
  const queries = ['garage', 'cheap gpu', 'llama weather maps', 'zzz nothing', 'vorn/chess', 'service 42', 'shop-news', 'busy'];
  for (let i = 0; i < 20; i++) searchPrepared(prepareComputes(big), queries[i % queries.length]);
  const prepTimes = [];
  const queryTimes = [];
  for (let r = 0; r < RUNS * 3; r++) {
    let t = performance.now();
    const prepared = prepareComputes(big);
    prepTimes.push(performance.now() - t);
    for (const q of queries) {
      t = performance.now();
      searchPrepared(prepared, q);
      queryTimes.push(performance.now() - t);
    }
  }
  search = { query: median(queryTimes), worst: Math.max(...queryTimes), prepare: median(prepTimes) };
} catch (error) {
  if (!SETTINGS_ONLY) throw error;
} finally {
  await vite.close();
}

await site.stop();
await new Promise((r) => registry.close(r));
rmSync(out, { recursive: true, force: true });

if (!SETTINGS_ONLY) {
  const small = results[100];
  const large = results[10_000];
  console.log(`registry page (median of ${RUNS} runs, headless Chromium)`);
  console.log(`    computes        render        online on     online off    longest task`);
  for (const n of [100, 10_000]) {
    const r = results[n];
    console.log(
      `    ${String(n).padStart(6)}   ${ms(r.render).padStart(12)}  ${ms(r.on).padStart(12)}  ${ms(r.off).padStart(12)}  ${ms(r.longest).padStart(12)}   (${r.rowsOn} rows drawn when filtered)`,
    );
  }
  console.log(
    `    ratio 10,000 / 100: render ${(large.render / small.render).toFixed(2)}x, toggle ${(large.on / small.on).toFixed(2)}x on, ${(large.off / small.off).toFixed(2)}x off   (target: at most linear, 100x)`,
  );
  console.log('registry search over 10,000 computes');
  console.log(`    per query ${ms(search.query)} median, ${ms(search.worst)} worst   (target < 16 ms)`);
  console.log(`    preparing a new snapshot ${ms(search.prepare)}`);
  console.log(`bundle (JS + CSS) ${(gz / 1024).toFixed(1)} KB gzip   (budget ${BUNDLE_BUDGET_GZIP / 1024} KB)`);
}
const sm = (key) => median(settingsRuns.map((r) => r[key]));
console.log(`settings with ${NAME_COUNT} names (median of ${RUNS} runs, headless Chromium)`);
console.log(`    open ${ms(sm('open'))}   (target < 300 ms; ${settingsRuns[0].rows} rows drawn)`);
console.log(`    typing in the address field ${ms(sm('key'))} of main-thread tasks per key (style ${ms(sm('style'))}, layout ${ms(sm('layout'))})   (target < 8 ms)`);
console.log(`    the same typing over the home page: ${ms(median(homeRuns.map((r) => r.key)))} per key (the suggestions' own share)`);
