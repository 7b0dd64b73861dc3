// The realm content view against a bare WebKitGTK window (build/
// nolt-content-window, with nolt's engine switches and a page of its own
// standing for the interface), both loading the same
// pages from the same sample gateway, in the same run, every round
// starting each program afresh in a rotating order. Medians, and ratios to
// the bare window.
//
//  1. First paint: from the request to open a page in a new view (nolt: the
//     content.open op reaching the shell, before the view is made; bare:
//     the "open" command) to the first frame after the page's commit that
//     draws the page's image (nolt: bench.content_times, the window's frame
//     clock after-paint; the bare window the same test). Measured for the
//     first content tab of a fresh window and for a second one in another
//     realm. Target: nolt <= 1.10x.
//  2. Switching: from content.show of a live tab (bare: "show") to the first
//     frame that draws its page. Target: <= 50 ms.
//  3. Memory: tree PSS (the program and all its children, from
//     /proc/*/smaps_rollup) with no page, and with 1, 4 and 10 pages open,
//     each a different sample page (three realms), and the cost of one more
//     tab ((10 tabs - 4 tabs) / 6) against one more bare view.
//  4. Typing in the omnibox (xdotool, real keys) with no content tab, then
//     while a content tab loads a heavy generated page (reloaded whenever it
//     finishes): CPU time per key of the interface's web process main thread
//     (the renderer's main thread) and of nolt's own main thread. Target:
//     <= 8 ms per key, the content load costing no more than without it.
//
// Run through bench/window.sh content.mjs (Xvfb, a private session bus, the
// app tests' environment). NOLT_BENCH_ROUNDS sets the rounds (default 7);
// NOLT_BENCH_PARTS (comma-separated: paint,memory,typing) picks parts.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, cpSync, mkdtempSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { SAMPLE_REALMS, startRegistry } from '../tools/nolt-registry/start.mjs';
import { startApp, until } from '../tests/app/webdriver.mjs';
import { commandOf, fixed, median, pssKb, sleep, tree } from './proc.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const BUILD = process.env.NOLT_BUILD_DIR ?? join(ROOT, 'build');
const BARE = join(BUILD, 'nolt-content-window');
const ROUNDS = Number(process.env.NOLT_BENCH_ROUNDS ?? 7);
const PARTS = (process.env.NOLT_BENCH_PARTS ?? 'paint,memory,typing').split(',');
const SWITCHES = 6; // per round and program
const SETTLE_MS = 3000; // before each memory reading
const TYPED = 'atlas harbour uplands orchard basket lab links permissions '.repeat(2).slice(0, 100);

// nolt's page area is the bare window's size, so both draw as many pixels.
const AREA = { x: 0, y: 100, width: 1180, height: 680 };
// Ten pages of the three sample realms, for the memory readings; the first
// two are the first-paint pages.
const PAGES = [
  ['lab', ''],
  ['atlas', ''],
  ['orchard', ''],
  ['lab', 'links.html'],
  ['atlas', 'about.html'],
  ['orchard', 'basket.html'],
  ['lab', 'permissions.html'],
  ['atlas', 'regions/'],
  ['atlas', 'regions/harbour.html'],
  ['atlas', 'regions/uplands.html'],
];

// ---- processes ------------------------------------------------------------------

const TICK_MS = 1000 / Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
// CPU time (user + system) of one thread, in ms.
const threadMs = (pid, tid = pid) => {
  const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) * TICK_MS;
};
const webProcesses = (root) =>
  tree(root)
    .filter((p) => commandOf(p).startsWith('WebKitWebProces'))
    .sort((a, b) => a - b);

// Without a render node nolt draws with cairo and keeps GL out of GTK, and
// its web processes run without JavaScriptCore's JIT and with a fixed malloc
// mmap threshold (src/shell/engine.cpp): the bare window gets the same.
const hasGpu = existsSync('/dev/dri') && readdirSync('/dev/dri').some((n) => n.startsWith('renderD'));
const ENGINE = {
  JSC_useJIT: 'false',
  MALLOC_MMAP_THRESHOLD_: '131072',
  ...(hasGpu ? {} : { GSK_RENDERER: 'cairo', GDK_DEBUG: 'gl-disable', GDK_DISABLE: 'gl' }),
};

function privateHome() {
  const home = mkdtempSync(join(tmpdir(), 'nolt-content-bench-'));
  return {
    home,
    env: { HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CONFIG_HOME: join(home, 'config'), XDG_CACHE_HOME: join(home, 'cache') },
  };
}

// ---- the two programs ---------------------------------------------------------------
// Each: open(url) -> {request, commit, painted}, show(index) -> {show, shown},
// pid, stop().

async function startNolt(registry) {
  const { home, env } = privateHome();
  const { driver, session } = await startApp({ ...env, NOLT_BENCH: '1', VORN_REGISTRY_URL: registry.base });
  const op = async (name, args) => {
    const reply = await session.invoke(`shell:${name}`, args);
    if ('error' in reply) throw new Error(`${name}: ${reply.error}`);
    return reply.ok;
  };
  await until(session, 'return !!(window.__NOLT__ && document.querySelector(\'input[aria-label="Address"]\'))', 'the interface');
  await until(session, "return document.querySelector('[data-status-line]')?.textContent === 'builtin · home'", 'the home tab');
  const pid = tree(driver.pid).find((p) => commandOf(p) === 'nolt');
  if (pid === undefined) throw new Error('no nolt process under WebKitWebDriver');
  await op('content.place', AREA);
  const tabs = [];
  const times = async (tab, key) => {
    for (let i = 0; i < 600; i++) {
      const t = await op('bench.content_times', { tab });
      if (t[key] !== null) return t;
      await sleep(50);
    }
    throw new Error(`${tab}: no frame drew its page (${key})`);
  };
  return {
    name: 'nolt',
    pid,
    session,
    op,
    interfacePid: webProcesses(pid)[0],
    async open(label, page) {
      const tab = `b${tabs.length}`;
      tabs.push(tab);
      const base = `${registry.gateway}/${label}/`;
      // Both ops at once: the show does not wait for the open's answer.
      const reply = await session.run(
        `const [open, show] = args;
         const answers = await Promise.all([window.__NOLT__.invoke('shell:content.open', open),
                                            window.__NOLT__.invoke('shell:content.show', show)]);
         const failed = answers.find((a) => a && typeof a === 'object' && 'error' in a);
         if (failed) throw failed.error;
         return null;`,
        { tab, label, base, gateway: `${registry.gateway}/`, url: base + page, mode: 'push' },
        { tab },
      );
      if (reply.error) throw new Error(reply.error);
      const t = await times(tab, 'painted');
      return { request: t.request, commit: t.commit, painted: t.painted };
    },
    async show(index) {
      await op('content.show', { tab: tabs[index] });
      const t = await times(tabs[index], 'shown');
      return { show: t.show, shown: t.shown };
    },
    async stop() {
      await session.delete();
      driver.kill();
      await sleep(300);
      rmSync(home, { recursive: true, force: true });
    },
  };
}

async function startBare(registry) {
  const { home, env } = privateHome();
  const child = spawn(BARE, [`--size=${AREA.width}x${AREA.height}`], {
    env: { ...process.env, ...env, ...ENGINE },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const waiting = [];
  const lines = createInterface({ input: child.stdout });
  lines.on('line', (line) => {
    const i = waiting.findIndex((w) => line.startsWith(w.prefix));
    if (i >= 0) waiting.splice(i, 1)[0].resolve(line.split(' '));
  });
  const next = (prefix) =>
    new Promise((resolvePromise, reject) => {
      waiting.push({ prefix, resolve: resolvePromise });
      setTimeout(() => reject(new Error(`the bare window never answered ${prefix}`)), 30000);
    });
  await next('ready');
  let count = 0;
  return {
    name: 'bare',
    pid: child.pid,
    async open(label, page) {
      const answer = next(`opened ${count++}`);
      child.stdin.write(`open ${registry.gateway}/${label}/${page}\n`);
      const [, , request, commit, painted] = (await answer).map(Number);
      return { request, commit, painted };
    },
    async show(index) {
      const answer = next(`shown ${index}`);
      child.stdin.write(`show ${index}\n`);
      const [, , show, shown] = (await answer).map(Number);
      return { show, shown };
    },
    async stop() {
      child.stdin.end();
      const exited = new Promise((r) => child.once('exit', r));
      await Promise.race([exited, sleep(3000)]);
      for (const p of tree(child.pid).reverse()) {
        try {
          process.kill(p);
        } catch {
          // gone
        }
      }
      rmSync(home, { recursive: true, force: true });
    },
  };
}

const STARTERS = { bare: startBare, nolt: startNolt };

// ---- the parts ----------------------------------------------------------------------

async function paintRound(program, figures) {
  await sleep(1000); // the window's own start settles
  const first = await program.open(...PAGES[0]);
  const second = await program.open(...PAGES[1]);
  figures.first.push(first.painted - first.request);
  figures.firstCommit.push(first.commit - first.request);
  figures.second.push(second.painted - second.request);
  figures.secondCommit.push(second.commit - second.request);
  await sleep(500);
  for (let i = 0; i < SWITCHES; i++) {
    const t = await program.show(i % 2);
    figures.switch.push(t.shown - t.show);
    await sleep(300);
  }
}

async function memoryRound(program, figures) {
  await sleep(SETTLE_MS);
  figures[0].push(pssKb(program.pid));
  for (let n = 1; n <= PAGES.length; n++) {
    await program.open(...PAGES[n - 1]);
    if (n === 1 || n === 4 || n === 10) {
      await sleep(SETTLE_MS);
      figures[n].push(pssKb(program.pid));
    }
    if (n === PAGES.length) {
      const kinds = {};
      for (const pid of tree(program.pid)) kinds[commandOf(pid)] = (kinds[commandOf(pid)] ?? 0) + 1;
      figures.processes = Object.entries(kinds)
        .map(([k, c]) => `${c} ${k}`)
        .join(', ');
    }
  }
}

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();

// Types TYPED in the omnibox; CPU ms per key of both main threads. With
// `busy`, keeps `busy()` going between chunks of keys.
async function typeInOmnibox(nolt, busy) {
  const window = xdotool('search', '--onlyvisible', '--name', '^NOLT$').split('\n')[0];
  xdotool('windowfocus', '--sync', window);
  xdotool('key', 'ctrl+l');
  await until(nolt.session, 'return document.activeElement === document.querySelector(\'input[aria-label="Address"]\')', "the address field's focus");
  xdotool('key', 'BackSpace');
  await sleep(500);
  const before = { ui: threadMs(nolt.interfacePid), app: threadMs(nolt.pid) };
  let loadingChunks = 0;
  const chunks = TYPED.match(/.{1,10}/g);
  for (const chunk of chunks) {
    if (busy && (await busy())) loadingChunks++;
    xdotool('type', '--delay', 40, chunk);
  }
  // The keys may still be on their way: wait for the last one, and say how
  // long after the typing ended it arrived.
  const typedAt = Date.now();
  const length = 'return document.querySelector(\'input[aria-label="Address"]\').value.length';
  let typed = 0;
  for (let i = 0; i < 300 && typed < TYPED.length; i++) {
    typed = await nolt.session.execute(length);
    if (typed < TYPED.length) await sleep(100);
  }
  const lag = Date.now() - typedAt;
  const after = { ui: threadMs(nolt.interfacePid), app: threadMs(nolt.pid) };
  if (typed !== TYPED.length) throw new Error(`only ${typed} of ${TYPED.length} keys reached the omnibox`);
  return {
    ui: (after.ui - before.ui) / TYPED.length,
    app: (after.app - before.app) / TYPED.length,
    lag,
    loading: busy ? loadingChunks / chunks.length : 0,
  };
}

async function typingRound(registry, figures) {
  const nolt = await startNolt(registry);
  try {
    await sleep(1000);
    // The same threads at rest, for comparison: CPU ms per second.
    const rest = { ui: threadMs(nolt.interfacePid), app: threadMs(nolt.pid) };
    await sleep(3000);
    figures.rest.push({ ui: (threadMs(nolt.interfacePid) - rest.ui) / 3, app: (threadMs(nolt.pid) - rest.app) / 3 });
    figures.idle.push(await typeInOmnibox(nolt));
    // A content tab (shown under the interface) keeps loading the heavy page.
    const tab = 'heavy';
    const base = `${registry.gateway}/heavy/`;
    await nolt.session.execute(
      `window.__loading = false;
       window.__NOLT__.on('content.progress', (p) => { if (p.tab === 'heavy') window.__loading = p.loading; });`,
    );
    const open = (mode) => nolt.op('content.open', { tab, label: 'heavy', base, gateway: `${registry.gateway}/`, url: base, mode });
    await open('push');
    await nolt.op('content.show', { tab });
    const busy = async () => {
      if (await nolt.session.execute('return window.__loading')) return true;
      await open('reload_bypass');
      return false;
    };
    figures.loading.push(await typeInOmnibox(nolt, busy));
  } finally {
    await nolt.stop();
  }
}

// A page that takes the content's web process a while: a long styled
// table, made here rather than kept in the repository.
function heavyRealm(folder) {
  const rows = [];
  for (let i = 0; i < 30000; i++) {
    rows.push(`<tr><td>${i}</td><td class="n">compute${String(i).padStart(5, '0')}</td><td><a href="#r${i}">row ${i}</a></td><td style="width:${(i % 97) + 3}%">${'▇'.repeat(i % 13)}</td></tr>`);
  }
  mkdirSync(join(folder, 'heavy'), { recursive: true });
  writeFileSync(
    join(folder, 'heavy', 'index.html'),
    `<!doctype html><meta charset="utf-8"><title>Heavy</title>
<style>td { border: 1px solid #ccc; padding: 2px 6px } tr:nth-child(odd) { background: #f4f4f8 } .n { font-family: monospace }</style>
<table>${rows.join('\n')}</table>`,
  );
}

// ---- the run ------------------------------------------------------------------------------

if (!existsSync(BARE)) throw new Error(`${BARE} is missing: build the native code first`);
const realms = mkdtempSync(join(tmpdir(), 'nolt-content-realms-'));
cpSync(SAMPLE_REALMS, realms, { recursive: true });
heavyRealm(realms);
const registry = await startRegistry({ realms });
const report = [];
const say = (line) => {
  console.log(line);
  report.push(line);
};
say(
  `load average at the start: ${loadavg()
    .map((l) => l.toFixed(2))
    .join(' ')}; ${ROUNDS} rounds`,
);

try {
  const names = Object.keys(STARTERS);
  if (PARTS.includes('paint')) {
    const figures = Object.fromEntries(names.map((n) => [n, { first: [], firstCommit: [], second: [], secondCommit: [], switch: [] }]));
    for (let round = 0; round < ROUNDS; round++) {
      for (let k = 0; k < names.length; k++) {
        const name = names[(k + round) % names.length];
        const program = await STARTERS[name](registry);
        try {
          await paintRound(program, figures[name]);
        } finally {
          await program.stop();
        }
      }
      console.log(`round ${round + 1}: ` + names.map((n) => `${n} ${fixed(figures[n].first.at(-1))} / ${fixed(figures[n].second.at(-1))} ms`).join(', '));
    }
    say('\nfirst paint, request to the first frame that draws the page (median ms; commit in brackets)');
    say(`${'program'.padEnd(8)} ${'first tab'.padStart(18)} ${'ratio'.padStart(6)} ${'second tab'.padStart(18)} ${'ratio'.padStart(6)} ${'switch'.padStart(8)} ${'max'.padStart(6)}`);
    for (const n of names) {
      const f = figures[n];
      const b = figures.bare;
      say(
        `${n.padEnd(8)} ${`${fixed(median(f.first))} (${fixed(median(f.firstCommit))})`.padStart(18)} ${fixed(median(f.first) / median(b.first), 3).padStart(6)} ` +
          `${`${fixed(median(f.second))} (${fixed(median(f.secondCommit))})`.padStart(18)} ${fixed(median(f.second) / median(b.second), 3).padStart(6)} ` +
          `${fixed(median(f.switch)).padStart(8)} ${fixed(Math.max(...f.switch)).padStart(6)}`,
      );
    }
    say('targets: nolt first paint <= 1.10x the bare window; switching <= 50 ms');
  }

  if (PARTS.includes('memory')) {
    const counts = [0, 1, 4, 10];
    const figures = Object.fromEntries(names.map((n) => [n, Object.fromEntries(counts.map((c) => [c, []]))]));
    const memoryRounds = Math.max(1, Math.ceil(ROUNDS / 2));
    for (let round = 0; round < memoryRounds; round++) {
      for (let k = 0; k < names.length; k++) {
        const name = names[(k + round) % names.length];
        const program = await STARTERS[name](registry);
        try {
          await memoryRound(program, figures[name]);
        } finally {
          await program.stop();
        }
      }
      console.log(`memory round ${round + 1}: ` + names.map((n) => `${n} ${counts.map((c) => figures[n][c].at(-1)).join('/')} kB`).join(', '));
    }
    const mb = (kb) => fixed(kb / 1024);
    say(`\ntree PSS (median MB of ${memoryRounds} rounds)`);
    say(`${'program'.padEnd(8)} ${counts.map((c) => `${c} tabs`.padStart(9)).join(' ')} ${'per tab'.padStart(9)}`);
    const perTab = {};
    for (const n of names) {
      const m = Object.fromEntries(counts.map((c) => [c, median(figures[n][c])]));
      perTab[n] = (m[10] - m[4]) / 6;
      say(`${n.padEnd(8)} ${counts.map((c) => mb(m[c]).padStart(9)).join(' ')} ${mb(perTab[n]).padStart(9)}   (${figures[n].processes})`);
    }
    const ratios = (c) => fixed(median(figures.nolt[c]) / median(figures.bare[c]), 3);
    say(`ratios nolt/bare: ${counts.map((c) => `${c} tabs ${ratios(c)}`).join(', ')}; one more tab ${fixed(perTab.nolt / perTab.bare, 3)}`);
  }

  if (PARTS.includes('typing')) {
    const figures = { rest: [], idle: [], loading: [] };
    const typingRounds = Math.max(1, Math.ceil(ROUNDS / 2));
    for (let round = 0; round < typingRounds; round++) {
      await typingRound(registry, figures);
      console.log(`typing round ${round + 1}: idle ${fixed(figures.idle.at(-1).ui, 2)} ms, loading ${fixed(figures.loading.at(-1).ui, 2)} ms per key (${JSON.stringify(figures.loading.at(-1))})`);
    }
    const m = (list, key) => median(list.map((x) => x[key]));
    say(`\ntyping ${TYPED.length} keys in the omnibox: CPU ms per key (median of ${typingRounds} rounds)`);
    say(`${'while'.padEnd(26)} ${'interface main'.padStart(15)} ${'nolt main'.padStart(10)} ${'last key in'.padStart(12)}`);
    for (const [what, list] of [
      ['no content tab', figures.idle],
      ['a content tab loading', figures.loading],
    ]) {
      say(`${what.padEnd(26)} ${fixed(m(list, 'ui'), 2).padStart(15)} ${fixed(m(list, 'app'), 2).padStart(10)} ${`${fixed(m(list, 'lag'), 0)} ms`.padStart(12)}`);
    }
    say(
      `at rest, per second: interface ${fixed(m(figures.rest, 'ui'), 2)} ms, nolt ${fixed(m(figures.rest, 'app'), 2)} ms\n` +
        `ratio loading/none: interface ${fixed(m(figures.loading, 'ui') / m(figures.idle, 'ui'), 3)}, nolt ${fixed(m(figures.loading, 'app') / m(figures.idle, 'app'), 3)}; ` +
        `the page was loading for ${fixed(100 * m(figures.loading, 'loading'), 0)}% of the keys; target <= 8 ms per key`,
    );
  }
  say(
    `load average at the end: ${loadavg()
      .map((l) => l.toFixed(2))
      .join(' ')}`,
  );
} finally {
  await registry.stop();
  rmSync(realms, { recursive: true, force: true });
}
