// Interface benchmarks, run by hand:
//   node bench/ui_bench.mjs [--runs N] [--typing-rounds N] [--skip-paint] [--trace]
//  1. size of the embedded bundle (JS + CSS), gzip and brotli;
//  2. navigation start to the home tab painted, against a static page with
//     the same markup and stylesheet and no script, in the same run;
//  3. typing 200 characters into the address field: renderer main-thread
//     time per keystroke, and the backend calls and registry requests caused;
//     once with two terms and no history, once with 10,000 computes, 10,000
//     local names and 500 visits (counted and dated, so that ranking weighs
//     them and the top one is completed inline) that keep the suggestion
//     list full all the way (ratio against the first, target <= 8 ms per
//     keystroke). Typed twice: in a burst (a key every ~20 ms, which the
//     realm detection's pause outlasts, so it runs once at the end), and at
//     a typist's pace, each key followed by a pause longer than the
//     detection's, so the work every key sets off (the detection and what
//     it draws) lands before the next key and is counted with it.
// --trace types once more (loaded, at a typist's pace) under a Chromium trace,
// not counted in the figures, and prints where the main thread's time went.
// Needs the native build (for the sample registry) and ui/node_modules.

import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync, cpSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { brotliCompressSync, gzipSync } from 'node:zlib';
import { buildUi, launchBrowser, serveStatic, startRegistry, UI } from '../ui/e2e/harness.mjs';
import { mainThreadTree, TRACE_CATEGORIES } from './trace_tree.mjs';

const runsArg = process.argv.indexOf('--runs');
const RUNS = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 15;
const roundsArg = process.argv.indexOf('--typing-rounds');
const TYPING_ROUNDS = roundsArg > 0 ? Number(process.argv[roundsArg + 1]) : 3;
const SKIP_PAINT = process.argv.includes('--skip-paint');
const TRACE = process.argv.includes('--trace');

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const kb = (n) => (n / 1024).toFixed(1) + ' KB';

// 1. Bundle size of the default build.
buildUi(join(UI, 'dist'), 'https://registry.vorn.network');
const assets = join(UI, 'dist', 'assets');
let raw = 0;
let gz = 0;
let br = 0;
const rows = [];
// The page counts too: it holds the style sheet and the first frame.
const files = ['../index.html', ...readdirSync(assets).filter((n) => n.endsWith('.js') || n.endsWith('.css'))];
for (const name of files) {
  const data = readFileSync(join(assets, name));
  const g = gzipSync(data, { level: 9 }).length;
  const b = brotliCompressSync(data).length;
  raw += data.length;
  gz += g;
  br += b;
  rows.push(`    ${name.replace('../', '').padEnd(20)} ${kb(data.length).padStart(9)} raw ${kb(g).padStart(9)} gzip ${kb(b).padStart(9)} brotli`);
}
console.log('bundle (the page, JS, CSS)');
console.log(rows.join('\n'));
console.log(`    total                ${kb(raw).padStart(9)} raw ${kb(gz).padStart(9)} gzip ${kb(br).padStart(9)} brotli   (target gzip <= 60 KB)`);

// 2 and 3 run against the sample registry.
const registry = await startRegistry();
const e2eOut = join(UI, 'dist-e2e');
buildUi(e2eOut, registry.base);
const app = await serveStatic(e2eOut);

// The static twin: the markup the app renders, with the stylesheet and no script.
const twinDir = mkdtempSync(join(tmpdir(), 'nolt-static-'));
cpSync(e2eOut, twinDir, { recursive: true });
{
  const b = await launchBrowser();
  await b.page.goto(app.url);
  await b.page.waitForFunction(() => document.querySelector('[data-status-line]')?.textContent === 'builtin · home');
  const markup = await b.page.evaluate(() => {
    const doc = document.documentElement.cloneNode(true);
    doc.querySelectorAll('script').forEach((s) => s.remove());
    return '<!doctype html>\n' + doc.outerHTML;
  });
  await b.close();
  writeFileSync(join(twinDir, 'index.html'), markup);
}
const twin = await serveStatic(twinDir);

/** Time from navigation start to the first frame after the active tab exists. */
function markTabPainted() {
  const done = () =>
    requestAnimationFrame(() => {
      window.__tabPainted = performance.now();
    });
  const found = () => document.querySelector('[role="tab"][aria-selected="true"]');
  if (found()) return done();
  const watch = new MutationObserver(() => {
    if (found()) {
      watch.disconnect();
      done();
    }
  });
  document.addEventListener('readystatechange', () => found() && done(), { once: true });
  watch.observe(document, { childList: true, subtree: true });
}

async function paintTimes(url) {
  const times = [];
  const b = await launchBrowser();
  await b.page.addInitScript(markTabPainted);
  for (let i = 0; i < RUNS + 2; i++) {
    await b.page.goto(url + `?run=${i}`);
    const t = await b.page.waitForFunction(() => window.__tabPainted, null, { polling: 'raf' });
    if (i >= 2) times.push(await t.jsonValue());
  }
  await b.close();
  return times;
}

if (!SKIP_PAINT) {
  const appTimes = [];
  const twinTimes = [];
  for (let round = 0; round < 3; round++) {
    twinTimes.push(...(await paintTimes(twin.url)));
    appTimes.push(...(await paintTimes(app.url)));
  }
  const appMs = median(appTimes);
  const twinMs = median(twinTimes);
  console.log('\nhome tab painted (median of ' + appTimes.length + ' loads each)');
  console.log(`    app ${appMs.toFixed(1)} ms, static page ${twinMs.toFixed(1)} ms, ratio ${(appMs / twinMs).toFixed(2)}x (target <= 1.5x)`);
}

// 3. Typing, inside a stand-in shell that counts the commands it is asked.
function countingShell(load) {
  window.__calls = [];
  const handlers = new Map();
  const terms = [
    { term: 'garage', handler: 'prompt', description: 'Registered on the public nolt', source: 'nolt', origin: null },
    { term: 'nolt', handler: 'nolt', description: 'Search the public nolt registry', source: 'builtin', origin: null },
  ];
  const names = [];
  if (load) {
    // Names and visits that share the typed text's first letters, so every
    // keystroke walks the long runs and the list stays open.
    for (let i = 0; i < load.computes; i++) {
      terms.push({ term: `he${i.toString(36)}`, handler: 'prompt', description: 'Registered on the public nolt', source: 'nolt', origin: null });
    }
    for (let i = 0; i < load.names; i++) names.push([`hey-${i}`, `vorn://n${i}.vorn/`]);
    const visits = [];
    const now = Date.now();
    for (let i = 0; i < load.visits; i++) {
      const input = `${load.text.slice(0, 4 + (i % (load.text.length - 4)))} ${i}`;
      visits.push({ input, address: `vorn://garage.vorn/?q=${encodeURIComponent(input)}`, count: 1 + (i % 9), last: now - i * 3_600_000 });
    }
    localStorage.setItem('nolt.history', JSON.stringify(visits));
  }
  window.__NOLT__ = {
    invoke(command) {
      window.__calls.push(command);
      if (command === 'list_terms') return Promise.resolve(terms);
      if (command === 'list_names') return Promise.resolve(names);
      if (command === 'shell:deep_link.get_current') return Promise.resolve(null);
      if (command.startsWith('shell:event.')) return Promise.resolve(null);
      return Promise.reject('not in this benchmark');
    },
    on(event, handler) {
      handlers.set(event, handler);
      return () => handlers.delete(event);
    },
  };
}

const text =
  'hey garage, find me a cheap set of winter tires for an old estate car, delivered before friday please -> and also a quote for fitting them at the shop nearest to the station, thanks a lot!!'
    .padEnd(200, ' x')
    .slice(0, 200);
const LOADED = { computes: 10_000, names: 10_000, visits: 500, text };

// The pause after which the field looks for a realm in what was typed.
const DETECT_DELAY_MS = Number(/DETECT_DELAY_MS = (\d+)/.exec(readFileSync(join(UI, 'omnibox', 'realm.ts'), 'utf8'))[1]);
/** The pause after each key: none in a burst; at a typist's pace, past the detection and the frame it draws. */
const PACES = { burst: 0, typist: DETECT_DELAY_MS + 40 };

/** Types the text once in a fresh browser; main-thread figures per keystroke and what the typing asked for. */
async function typingRun(mode, pace, { trace = false } = {}) {
  const b = await launchBrowser();
  if (mode !== 'browser') await b.page.addInitScript(countingShell, mode === 'shell' ? null : LOADED);
  // Counts the keys after which the suggestion list is up (the same small cost in every mode).
  await b.page.addInitScript(() => {
    window.__listOpen = 0;
    window.__completed = 0;
    document.addEventListener('input', (e) =>
      setTimeout(() => {
        if (document.querySelector('[role="listbox"]')) window.__listOpen++;
        if (e.target.selectionStart !== e.target.selectionEnd) window.__completed++;
      }),
    );
  });
  const requests = [];
  b.page.on('request', (r) => r.url().startsWith(registry.base) && requests.push(new URL(r.url()).pathname));
  await b.page.goto(app.url);
  // The first frame the build drew already reads "builtin · home": wait for the interface to take it over.
  await b.page.waitForFunction(() => window.__noltFirstFrameClicks !== undefined);
  await b.page.waitForFunction(() => document.querySelector('[data-status-line]')?.textContent === 'builtin · home');
  await b.page.waitForTimeout(300);
  const input = b.page.getByRole('combobox', { name: 'Address' });
  await input.click();
  await b.page.keyboard.press('Control+a');
  await b.page.keyboard.press('Backspace');
  await b.page.waitForTimeout(200);
  const callsBefore = mode !== 'browser' ? await b.page.evaluate(() => window.__calls.length) : 0;
  const requestsBefore = requests.length;
  const cdp = await b.context.newCDPSession(b.page);
  await cdp.send('Performance.enable');
  const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const events = [];
  if (trace) {
    cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
    await cdp.send('Tracing.start', { transferMode: 'ReportEvents', traceConfig: { includedCategories: TRACE_CATEGORIES } });
  }
  const before = await metric();
  for (const ch of text) {
    await b.page.keyboard.type(ch, { delay: 15 });
    if (PACES[pace] > 0) await b.page.waitForTimeout(PACES[pace]);
  }
  await b.page.waitForTimeout(200);
  const after = await metric();
  if (trace) {
    const complete = new Promise((done) => cdp.once('Tracing.tracingComplete', done));
    await cdp.send('Tracing.end');
    await complete;
  }
  const perKey = (name) => (((after[name] ?? 0) - (before[name] ?? 0)) * 1000) / text.length;
  const calls = mode !== 'browser' ? (await b.page.evaluate(() => window.__calls)).slice(callsBefore) : [];
  const listOpen = await b.page.evaluate(() => window.__listOpen);
  const completed = await b.page.evaluate(() => window.__completed);
  await b.close();
  return {
    task: perKey('TaskDuration'),
    script: perKey('ScriptDuration'),
    style: perKey('RecalcStyleDuration'),
    layout: perKey('LayoutDuration'),
    calls,
    requests: requests.length - requestsBefore,
    listOpen,
    completed,
    events,
  };
}

// The modes take turns, so a busy moment of the machine hits all of them.
const MODES = ['shell', 'shell, loaded', 'browser'];
console.log(
  `\nload average before typing: ${loadavg()
    .map((l) => l.toFixed(2))
    .join(' ')}`,
);
const runs = Object.fromEntries(Object.keys(PACES).flatMap((pace) => MODES.map((m) => [`${pace}|${m}`, []])));
for (let round = 0; round < TYPING_ROUNDS; round++) {
  for (const pace of Object.keys(PACES)) {
    for (const mode of MODES) runs[`${pace}|${mode}`].push(await typingRun(mode, pace));
  }
}
console.log(
  `\nload average after typing: ${loadavg()
    .map((l) => l.toFixed(2))
    .join(' ')}`,
);
for (const pace of Object.keys(PACES)) {
  const medians = {};
  for (const mode of MODES) {
    const r = runs[`${pace}|${mode}`];
    const m = (key) => median(r.map((x) => x[key]));
    medians[mode] = m('task');
    const how = pace === 'burst' ? 'in a burst' : `at a typist's pace, ${PACES[pace]} ms after each key`;
    console.log(`\ntyping ${text.length} characters ${how} (${mode} mode, median of ${r.length} runs)`);
    console.log(`    main thread per keystroke: ${m('task').toFixed(2)} ms of tasks (script ${m('script').toFixed(2)}, style ${m('style').toFixed(2)}, layout ${m('layout').toFixed(2)})`);
    if (mode !== 'browser') console.log(`    backend calls while typing: ${r.map((x) => JSON.stringify(x.calls)).join(' ')}`);
    console.log(`    registry requests while typing: ${r.map((x) => x.requests).join(' ')}`);
    console.log(`    suggestion list open after ${r.map((x) => x.listOpen).join(' / ')} of ${text.length} keys, completed inline after ${r.map((x) => x.completed).join(' / ')}`);
    if (mode === 'shell, loaded') {
      console.log(
        `    ${LOADED.computes} computes, ${LOADED.names} names, ${LOADED.visits} visits: ${medians[mode].toFixed(2)} ms per keystroke, ${(medians[mode] / medians.shell).toFixed(2)}x the two-term run (target <= 8 ms)`,
      );
    }
  }
}

if (TRACE) {
  const run = await typingRun('shell, loaded', 'typist', { trace: true });
  console.log(`\nmain thread while typing (shell, loaded mode, at a typist's pace, traced: ${run.task.toFixed(2)} ms per keystroke), ms per keystroke and count by path`);
  console.log(mainThreadTree(run.events, text.length).join('\n'));
}

await app.stop();
await twin.stop();
await registry.stop();
rmSync(twinDir, { recursive: true, force: true });
