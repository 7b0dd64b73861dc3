// Shared pieces of the browser tests and the benchmark: the sample registry,
// a build of the interface pointed at it, a static server for that build, and
// headless Chromium through playwright-core.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { startRegistry } from '../../tools/nolt-registry/start.mjs';

export const UI = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const ROOT = resolve(UI, '..');
export const CHROMIUM = process.env.NOLT_CHROMIUM ?? '/usr/bin/chromium';
export const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];

export { startRegistry };

/**
 * The sample registry of a suite, on one port for the suite's whole run.
 * `withFault(mode, body)` restarts it in a fault mode ("status=503", ...)
 * for the length of `body`, then healthy again, pass or fail; `stop()`
 * stops whichever process is serving.
 */
export async function suiteRegistry() {
  let serving = await startRegistry();
  const { base, port } = serving;
  const restart = async (fault) => {
    await serving.stop();
    serving = await startRegistry({ port, fault });
  };
  return {
    base,
    port,
    async withFault(fault, body) {
      await restart(fault);
      try {
        return await body();
      } finally {
        await restart(null);
      }
    },
    stop: () => serving.stop(),
  };
}

/** Builds the interface into `outDir` with the registry site set to `base`. */
export function buildUi(outDir, base) {
  const r = spawnSync(process.execPath, [join(UI, 'node_modules', 'vite', 'bin', 'vite.js'), 'build', '--outDir', outDir, '--emptyOutDir', '--logLevel', 'warn'], {
    cwd: UI,
    env: { ...process.env, VITE_NOLT_REGISTRY_BASE: base },
    encoding: 'utf8',
  });
  if (r.status !== 0) throw new Error(`vite build failed:\n${r.stdout}\n${r.stderr}`);
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.png': 'image/png',
};

/** Serves a folder on loopback; unknown paths get index.html, as the shell does. */
export function serveStatic(dir) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let file = normalize(join(dir, path));
    if (!file.startsWith(dir) || !existsSync(file) || statSync(file).isDirectory()) file = join(dir, 'index.html');
    res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-store' });
    res.end(readFileSync(file));
  });
  return new Promise((done) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      done({ url: `http://127.0.0.1:${port}/`, stop: () => new Promise((r) => server.close(() => r())) });
    });
  });
}

/**
 * A fresh headless Chromium with a fresh profile directory, so every test
 * starts with empty local storage. Resolves to its context and first page.
 */
export async function launchBrowser({ viewport = { width: 1180, height: 780 }, colorScheme = 'dark' } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'nolt-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    viewport,
    colorScheme,
  });
  context.setDefaultTimeout(Number(process.env.NOLT_E2E_TIMEOUT_MS ?? 10_000));
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    page,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * A stand-in shell for the names part of the backend, put into the page
 * before its scripts run: `list_names`, `set_name` and `remove_name` over an
 * in-memory map, and `navigate` answering a "local" hit for a name in it.
 * Built-in page labels are left to the page's own resolver, as the backend
 * lets them win. `failing` makes the name changes fail with that text;
 * `terms` answers `list_terms`. Every other command is refused, so the page
 * takes its fallbacks. Each call is noted for `shellCalls`.
 */
export function namesShell({ names = [], failing = null, terms = null } = {}) {
  const map = new Map(names);
  const pages = new Set(['home', 'start', 'newtab', 'vorn', 'www', 'site', 'registry', 'peers', 'computes', 'status', 'about', 'help', 'docs', 'settings', 'config', 'prefs', 'error']);
  const pairs = () => [...map].sort(([a], [b]) => (a < b ? -1 : 1));
  window.__shellCalls = [];
  window.__failNames = failing;
  window.__NOLT__ = {
    invoke(command, args) {
      window.__shellCalls.push({ command, args });
      if (command === 'list_names') return Promise.resolve(pairs());
      if (command === 'list_terms' && terms) return Promise.resolve(terms);
      if (command === 'set_name' || command === 'remove_name') {
        if (window.__failNames) return Promise.reject(window.__failNames);
        const label = String(args.label).trim().toLowerCase();
        if (label === '') return Promise.reject('empty label');
        if (command === 'set_name') map.set(label, String(args.origin).trim());
        else map.delete(label);
        return Promise.resolve(pairs());
      }
      if (command === 'navigate') {
        const label = String(args.input).trim().toLowerCase();
        if (!pages.has(label) && map.has(label)) {
          const url = { scheme: 'vorn', label, host: `${label}.vorn`, path: '/', query: null, fragment: null, display: `vorn://${label}.vorn/` };
          return Promise.resolve({ input: args.input, url, hit: { kind: 'local', label, origin: map.get(label) }, error: null });
        }
      }
      if (command === 'shell:deep_link.get_current') return Promise.resolve(null);
      if (command.startsWith('shell:event.')) return Promise.resolve(null);
      return Promise.reject(`not answered here: ${command}`);
    },
    on: () => () => undefined,
  };
}

/** Waits until the footer's status line reads `text`. */
export const waitForStatus = (page, text) => page.waitForFunction((t) => document.querySelector('[data-status-line]')?.textContent === t, text);

/** The arguments of every call of `command` that the names shell answered, oldest first. */
export const shellCalls = (page, command) => page.evaluate((c) => window.__shellCalls.filter((call) => call.command === c).map((call) => call.args), command);

/**
 * A fresh browser on the interface at `url` with the names shell (`shell` its
 * options), the theme and, when given, a visit history already stored; ready
 * once the home page shows. Its `done()` closes it and fails on any page error.
 */
export async function openWithNamesShell(url, { shell = {}, history = null, viewport, theme = 'dark' } = {}) {
  const b = await launchBrowser({ viewport, colorScheme: theme });
  const errors = [];
  b.page.on('pageerror', (e) => errors.push(String(e)));
  await b.page.addInitScript(namesShell, shell);
  await b.page.addInitScript((t) => localStorage.setItem('nolt.theme', t), theme);
  if (history) await b.page.addInitScript((h) => localStorage.setItem('nolt.history', JSON.stringify(h)), history);
  await b.page.goto(url);
  await waitForStatus(b.page, 'builtin · home');
  return {
    ...b,
    done: async () => {
      await b.close();
      assert.deepEqual(errors, [], 'page errors');
    },
  };
}

/**
 * Runs `body` with what `opening` resolves to (an opened page, say) and
 * always ends with its `done()`, which closes it and makes its own checks.
 */
export async function withPage(opening, body) {
  const opened = await opening;
  try {
    return await body(opened);
  } finally {
    await opened.done();
  }
}

/** A tiny test runner: sequential, prints one line per test and a closing summary. */
export async function runTests(tests, { only = process.env.NOLT_E2E_ONLY } = {}) {
  let passed = 0;
  let failed = 0;
  for (const t of tests) {
    if (only && !t.name.includes(only)) continue;
    try {
      await t.fn();
      passed++;
      console.log(`ok     ${t.name}`);
    } catch (error) {
      failed++;
      console.log(
        `FAIL   ${t.name}\n       ${String(error?.stack ?? error)
          .split('\n')
          .slice(0, 6)
          .join('\n       ')}`,
      );
    }
  }
  console.log(`${passed} passed, ${failed} failed`);
  return failed === 0;
}

// Runs a suite, stops the servers it started, and exits with its verdict.
export async function runSuite(tests, servers) {
  let ok = false;
  try {
    ok = await runTests(tests);
  } finally {
    for (const server of servers) await server.stop();
  }
  process.exit(ok ? 0 : 1);
}
