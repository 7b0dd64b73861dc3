// Find in page on a large interface page, run by hand:  node bench/find_bench.mjs [--runs N]
// The home page with 10,000 paragraphs added to its page area, in headless Chromium: the time
// from a query put into the find bar's field to its count on screen (the
// bar's search: the page area's text nodes, the matches, the highlights,
// the render), first into an empty field and then as one more key typed,
// for a word with many matches and one with a single match,
// against the least any find must do on the same page: read the page
// area's text and count the query in it. Medians and their ratio.
// Needs ui/node_modules; the registry here is generated, not the sample.

import { createServer } from 'node:http';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { buildUi, launchBrowser, serveStatic } from '../ui/e2e/harness.mjs';

const runsArg = process.argv.indexOf('--runs');
const RUNS = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 9;
const COMPUTES = 10_000;
const WORDS = ['garage', 'tires', 'gpu', 'llama', 'weather', 'maps', 'chess', 'music', 'recipes', 'shop', 'news', 'cat'];

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const list = Array.from({ length: COMPUTES }, (_, i) => ({
  id: `cmp-${i}`,
  name: `${WORDS[i % WORDS.length]}-${i}`,
  nodeId: `node-${i % 97}`,
  label: `${WORDS[(i * 7) % WORDS.length]} service ${i}`,
  image: `vorn/${WORDS[(i * 5) % WORDS.length]}:${i % 9}`,
  visibility: 'public',
  class: 'cpu',
  backend: 'docker',
  replicas: 1,
  freeSlots: 1,
  status: 'available',
  lastSeen: '2026-12-14T05:00:00Z',
}));
const registry = createServer((req, res) => {
  const path = new URL(req.url, 'http://x').pathname;
  res.writeHead(path.startsWith('/api/registry') ? 200 : 404, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
  if (path === '/api/registry') return res.end(JSON.stringify({ registry: 'bench', phase: '2', peers: [], nodes: [], stats: {}, computes: list }));
  if (path === '/api/registry/computes') return res.end(JSON.stringify({ computes: list, stats: { total: list.length } }));
  res.end('{}');
});
await new Promise((r) => registry.listen(0, '127.0.0.1', r));
const out = mkdtempSync(join(tmpdir(), 'nolt-find-bench-'));
buildUi(out, `http://127.0.0.1:${registry.address().port}`);
const site = await serveStatic(out);

const b = await launchBrowser();
const results = {};
try {
  const page = b.page;
  await page.goto(site.url);
  await page.locator('[data-page="home"]').waitFor();
  await page.waitForLoadState('networkidle');
  // The page area given 10,000 paragraphs, each with an inline element.
  await page.evaluate((n) => {
    const host = document.createElement('div');
    host.innerHTML = Array.from({ length: n }, (_, i) => `<p>Row ${i}: the <b>garage</b> at node-${i % 97} keeps cmp-${i} for ${['tires', 'maps', 'chess'][i % 3]}.</p>`).join('');
    document.querySelector('[data-page-area]').append(host);
  }, COMPUTES);
  const rows = await page.evaluate(() => document.querySelectorAll('[data-page-area] p').length);
  await page.keyboard.press('Control+f');
  await page.locator('[data-find-field]').waitFor();

  for (const query of ['garage', 'cmp-9999']) {
    const bar = [];
    const key = [];
    const least = [];
    let count = '';
    for (let i = 0; i < RUNS; i++) {
      // Each run starts from an empty field, so every search is a new one.
      const timed = await page.evaluate(async (q) => {
        const field = document.querySelector('[data-find-field]');
        const counter = document.querySelector('[data-find-count]');
        const set = (v) => {
          Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, v);
          field.dispatchEvent(new Event('input', { bubbles: true }));
        };
        // The search runs in the input handler, the render in the task's
        // microtasks: the next task sees both done.
        const tick = () =>
          new Promise((r) => {
            const c = new MessageChannel();
            c.port1.onmessage = () => r();
            c.port2.postMessage(0);
          });
        const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        const timedSet = async (v) => {
          const t = performance.now();
          set(v);
          await tick();
          void document.body.offsetHeight;
          return performance.now() - t;
        };
        set('');
        await frames();
        const bar = await timedSet(q);
        // One more key: the query's last letter typed onto the rest.
        set(q.slice(0, -1));
        await frames();
        const key = await timedSet(q);
        const t1 = performance.now();
        const text = document.querySelector('[data-page-area]').textContent.toLowerCase();
        let n = 0;
        for (let at = text.indexOf(q); at !== -1; at = text.indexOf(q, at + q.length)) n++;
        const least = performance.now() - t1;
        return { bar, key, least, count: counter.textContent, n };
      }, query);
      bar.push(timed.bar);
      key.push(timed.key);
      least.push(timed.least);
      count = `${timed.count} (text holds ${timed.n})`;
    }
    results[query] = { bar: median(bar), key: median(key), least: median(least), count };
  }
  console.log(`find in page, the home page with ${rows} paragraphs more, median of ${RUNS}:`);
  for (const [query, r] of Object.entries(results)) {
    console.log(
      `  "${query}": first search ${r.bar.toFixed(2)} ms (${(r.bar / Math.max(r.least, 0.01)).toFixed(1)}×), one more key ${r.key.toFixed(2)} ms (${(r.key / Math.max(r.least, 0.01)).toFixed(1)}×), against reading and counting the text ${r.least.toFixed(2)} ms; count ${r.count}`,
    );
  }
} finally {
  await b.close();
  await site.stop();
  registry.close();
  rmSync(out, { recursive: true, force: true });
}
