// Browser-level tests of the interface's side of realm content: a stand-in
// shell answers `navigate` with gateway hits, records every content op the
// interface sends, and plays the content view's reports to it as the
// native shell would (`window.__emit`). What the content view itself does
// is the app tier's to test; here the interface must send the right ops
// and draw the right thing for each report.
//   node e2e/content.mjs          (NOLT_E2E_ONLY=substring runs a subset)

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { buildUi, launchBrowser, runSuite, serveStatic, startRegistry, UI } from './harness.mjs';

const OUT = join(UI, 'e2e-out', 'dist-content');
const GW = 'http://gw.test/gw/';

const registry = await startRegistry();
buildUi(OUT, registry.base);
const site = await serveStatic(OUT);

/**
 * The stand-in shell: "atlas" and "bazaar" (typed bare, as "x.vorn" or as
 * "vorn://x.vorn/") resolve to gateway hits; content ops answer null and are
 * kept in `window.__ops`; `realms_with_data` answers `realms`.
 */
function contentShell({ gateway, realms }) {
  const handlers = new Map();
  window.__ops = [];
  window.__navigations = [];
  window.__NOLT__ = {
    invoke(command, args) {
      if (command.startsWith('shell:content.')) {
        const op = command.slice('shell:content.'.length);
        window.__ops.push({ op, args: JSON.parse(JSON.stringify(args)) });
        return Promise.resolve(op === 'realms_with_data' ? realms : null);
      }
      if (command === 'navigate') {
        window.__navigations.push(args.input);
        const label = String(args.input)
          .trim()
          .replace(/^vorn:\/\//, '')
          .replace(/\/$/, '')
          .replace(/\.vorn$/, '');
        if (label === 'atlas' || label === 'bazaar') {
          const url = { scheme: 'vorn', label, host: `${label}.vorn`, path: '/', query: null, fragment: null, display: `vorn://${label}.vorn/` };
          return Promise.resolve({ input: args.input, url, hit: { kind: 'gateway', label, url: `${gateway}${label}/` }, error: null });
        }
      }
      if (command === 'list_names') return Promise.resolve([['gar', 'vorn://garage.vorn/']]);
      if (command === 'shell:deep_link.get_current') return Promise.resolve(null);
      if (command.startsWith('shell:event.')) return Promise.resolve(null);
      return Promise.reject(`not answered here: ${command}`);
    },
    on(event, handler) {
      handlers.set(event, handler);
      return () => handlers.delete(event);
    },
  };
  window.__emit = (event, payload) => {
    const handler = handlers.get(event);
    if (handler === undefined) throw new Error(`nobody listens to ${event}`);
    handler(payload);
  };
}

async function open({ shell = true, realms = [] } = {}) {
  const b = await launchBrowser();
  const errors = [];
  b.page.on('pageerror', (e) => errors.push(String(e)));
  if (shell) await b.page.addInitScript(contentShell, { gateway: GW, realms });
  await b.page.goto(site.url);
  await waitForStatus(b.page, 'builtin · home');
  return {
    ...b,
    done: async () => {
      await b.close();
      assert.deepEqual(errors, [], 'page errors');
    },
  };
}

async function withOpen(options, body) {
  const t = await open(options);
  try {
    await body(t.page);
  } finally {
    await t.done();
  }
}

const tests = [];
const test = (name, fn) => tests.push({ name, fn });

const waitForStatus = (page, text) => page.waitForFunction((t) => document.querySelector('[data-status-line]')?.textContent === t, text);
const field = (page) => page.getByRole('combobox', { name: 'Address' });
const nextFrame = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
const ops = (page, op) => page.evaluate((o) => window.__ops.filter((c) => c.op === o).map((c) => c.args), op);
const emit = (page, event, payload) => page.evaluate(([e, p]) => window.__emit(e, p), [event, payload]);
const activeTabId = (page) => page.locator('[role="tab"][aria-selected="true"]').getAttribute('data-tab-id');

/** Waits until op `op` was sent `count` times in all; answers the last one's arguments. */
async function sent(page, op, count = 1) {
  await page.waitForFunction(([o, n]) => window.__ops.filter((c) => c.op === o).length >= n, [op, count]);
  const all = await ops(page, op);
  assert.equal(all.length, count, `${op} sent ${all.length} times, expected ${count}`);
  return all[count - 1];
}

/** Waits until the last `op` sent had exactly `args`. */
async function lastSent(page, op, args) {
  await page.waitForFunction(([o, a]) => JSON.stringify(window.__ops.filter((c) => c.op === o).at(-1)?.args) === a, [op, JSON.stringify(args)]);
}

/** Waits until the last overlay report says `open`; answers it. */
async function overlayNow(page, open) {
  await page.waitForFunction((o) => window.__ops.filter((c) => c.op === 'overlay').at(-1)?.args.open === o, open);
  return (await ops(page, 'overlay')).at(-1);
}

async function go(page, text) {
  await field(page).click();
  await nextFrame(page);
  await page.keyboard.press('Control+a');
  await page.keyboard.type(text);
  await page.waitForTimeout(150);
  await page.keyboard.press('Enter');
}

const committed = (tab, path, more = {}) => ({
  tab,
  url: `${GW}atlas/${path}`,
  display: `vorn://atlas.vorn/${path}`,
  traversal: false,
  same_document: false,
  ...more,
});

/** Opens atlas in the active tab and commits its first page; answers the tab's id. */
async function openAtlas(page, path = 'index.html') {
  await go(page, 'atlas');
  const open = await sent(page, 'open');
  await emit(page, 'content.committed', committed(open.tab, path));
  await page.locator('[data-page-area][data-content-shown]').waitFor();
  return open.tab;
}

const crumb = (page) => page.locator('[data-breadcrumb]');

test('a gateway realm opens in its content view, shown once it commits', () =>
  withOpen({}, async (p) => {
    const tab = await activeTabId(p);
    await go(p, 'atlas');
    assert.deepEqual(await sent(p, 'open'), { tab, label: 'atlas', base: `${GW}atlas/`, gateway: GW, url: `${GW}atlas/`, mode: 'push' });
    // Until the content commits, the tab shows the realm's own page and no view.
    await p.getByText('Reaching this realm through the nolt.').waitFor();
    assert.deepEqual(await ops(p, 'show'), []);
    const area = await sent(p, 'place');
    const box = await p.locator('[data-page-area]').boundingBox();
    assert.deepEqual(area, { x: Math.round(box.x), y: Math.round(box.y), width: Math.round(box.width), height: Math.round(box.height) });

    await emit(p, 'content.committed', committed(tab, 'maps/north.html'));
    assert.deepEqual(await sent(p, 'show'), { tab });
    assert.deepEqual(await sent(p, 'focus'), { tab });
    // The content view covers the page area, so the interface draws nothing there.
    assert.equal(await p.evaluate(() => document.querySelector('[data-page-area]').textContent), '');

    // The address is the realm's; the rest of the path is a breadcrumb after it.
    assert.equal(await field(p).inputValue(), 'atlas.vorn');
    assert.equal(await crumb(p).textContent(), '/maps/north.html');
    // The tab's loading mark follows the view's progress.
    await emit(p, 'content.progress', { tab, progress: 0.4, loading: true });
    await p.waitForFunction(() => document.querySelector('[role="tab"][aria-selected="true"]')?.textContent === '…atlas');
    await emit(p, 'content.progress', { tab, progress: 1, loading: false });
    await p.waitForFunction(() => document.querySelector('[role="tab"][aria-selected="true"]')?.textContent === 'atlas');
    await emit(p, 'content.title', { tab, title: 'The Atlas' });
    await p.waitForFunction(() => document.querySelector('[role="tab"][aria-selected="true"]')?.textContent === 'The Atlas');
    await emit(p, 'content.title', { tab, title: '' });
    await p.waitForFunction(() => document.querySelector('[role="tab"][aria-selected="true"]')?.textContent === 'atlas');

    // A same-document change moves the breadcrumb, and adds no entry.
    await emit(p, 'content.committed', committed(tab, 'maps/north.html#harbour', { same_document: true }));
    await p.waitForFunction(() => document.querySelector('[data-breadcrumb]')?.textContent === '/maps/north.html#harbour');
    assert.ok(await p.getByRole('button', { name: 'Forward', exact: true }).isDisabled());

    // Focused, the field holds the realm's address alone, all selected: Return opens the realm's start.
    await field(p).click();
    await nextFrame(p);
    assert.equal(await crumb(p).count(), 0);
    const selection = await field(p).evaluate((f) => [f.value, f.selectionStart, f.selectionEnd]);
    assert.deepEqual(selection, ['atlas.vorn', 0, 'atlas.vorn'.length]);
    await p.keyboard.press('Enter');
    await sent(p, 'open', 2);
    assert.deepEqual(await p.evaluate(() => window.__navigations.slice(-1)), ['atlas.vorn']);
  }));

test('Back and Forward move through content pages without resolving them again', () =>
  withOpen({}, async (p) => {
    const tab = await openAtlas(p, 'index.html');
    await emit(p, 'content.committed', committed(tab, 'about.html'));
    await p.waitForFunction(() => document.querySelector('[data-breadcrumb]')?.textContent === '/about.html');
    const resolved = await p.evaluate(() => window.__navigations.length);

    await p.getByRole('button', { name: 'Back', exact: true }).click();
    assert.deepEqual(await sent(p, 'open', 2), {
      tab,
      label: 'atlas',
      base: `${GW}atlas/`,
      gateway: GW,
      url: `${GW}atlas/index.html`,
      mode: 'traverse',
    });
    assert.equal(await crumb(p).textContent(), '/index.html');
    await emit(p, 'content.committed', committed(tab, 'index.html', { traversal: true }));
    // The traversal kept the page after it.
    assert.ok(await p.getByRole('button', { name: 'Forward', exact: true }).isEnabled());
    await p.getByRole('button', { name: 'Forward', exact: true }).click();
    assert.equal((await sent(p, 'open', 3)).url, `${GW}atlas/about.html`);
    // While the page loads, Reload is Stop; the load ends when the page commits.
    await p.getByRole('button', { name: 'Stop loading', exact: true }).waitFor();
    await emit(p, 'content.committed', committed(tab, 'about.html', { traversal: true }));
    await emit(p, 'content.progress', { tab, progress: 1, loading: false });
    await p.getByRole('button', { name: 'Reload', exact: true }).click();
    assert.deepEqual(await sent(p, 'open', 4), { tab, label: 'atlas', base: `${GW}atlas/`, gateway: GW, url: `${GW}atlas/about.html`, mode: 'reload' });
    assert.equal(await p.evaluate(() => window.__navigations.length), resolved, 'no content entry was resolved again');

    // Back past the first content page reaches the home input, resolved as before, and hides the view.
    await p.getByRole('button', { name: 'Back', exact: true }).click();
    await sent(p, 'open', 5);
    await p.getByRole('button', { name: 'Back', exact: true }).click();
    await waitForStatus(p, 'builtin · home');
    await lastSent(p, 'show', { tab: null });
    assert.equal(await p.locator('[data-page-area][data-content-shown]').count(), 0);
  }));

test('an open suggestion list takes the input from the content, and gives it back when it closes', () =>
  withOpen({}, async (p) => {
    await openAtlas(p);
    await field(p).click();
    await nextFrame(p);
    await p.keyboard.type('ga');
    const list = await p.getByRole('listbox').boundingBox();
    // The shell hears where the list is drawn, to draw it over the content.
    const open = await overlayNow(p, true);
    assert.ok(
      open.rects.some((r) => r.x <= list.x && r.y <= list.y && r.x + r.width >= list.x + list.width && r.y + r.height >= list.y + list.height),
      `the list's box ${JSON.stringify(list)} lies in ${JSON.stringify(open.rects)}`,
    );
    await p.keyboard.press('Escape');
    assert.deepEqual(await overlayNow(p, false), { open: false, rects: [] });
    // The site information panel is an overlay too.
    await p.keyboard.press('Escape');
    await p.getByRole('button', { name: 'Site information' }).click();
    await p.getByRole('dialog').waitFor();
    assert.ok((await overlayNow(p, true)).rects.length > 0);
    assert.equal(await p.locator('[data-site-url]').textContent(), `${GW}atlas/index.html`);
    await p.getByRole('button', { name: "Clear this realm's data" }).click();
    assert.deepEqual(await sent(p, 'clear_data'), { label: 'atlas' });
    await p.getByText("This realm's data is cleared.").waitFor();
    await p.keyboard.press('Escape');
    assert.deepEqual(await overlayNow(p, false), { open: false, rects: [] });
  }));

test('a stopped realm says so in its tab, and Reload opens it again', () =>
  withOpen({}, async (p) => {
    const tab = await openAtlas(p);
    await emit(p, 'content.failed', { tab, kind: 'stopped', message: '', url: `${GW}atlas/index.html` });
    await p.getByRole('heading', { name: 'This realm stopped.' }).waitFor();
    assert.deepEqual(await sent(p, 'show', 2), { tab: null });
    assert.equal(await p.evaluate(() => document.documentElement.hasAttribute('data-content-shown')), false);
    await p.getByRole('button', { name: 'Reload', exact: true }).last().click();
    assert.deepEqual(await sent(p, 'open', 2), { tab, label: 'atlas', base: `${GW}atlas/`, gateway: GW, url: `${GW}atlas/index.html`, mode: 'reload' });
    await emit(p, 'content.committed', committed(tab, 'index.html', { traversal: true }));
    assert.deepEqual(await sent(p, 'show', 3), { tab });
  }));

test('an unreachable realm shows why, and a page that hangs can be stopped or waited for', () =>
  withOpen({}, async (p) => {
    await go(p, 'atlas');
    const { tab } = await sent(p, 'open');
    await emit(p, 'content.failed', { tab, kind: 'unreachable', message: 'Could not connect to gw.test', url: `${GW}atlas/` });
    await p.getByRole('heading', { name: 'This realm cannot be reached.' }).waitFor();
    assert.equal(await p.locator('[data-content-message]').textContent(), 'Could not connect to gw.test');
    await p.getByRole('button', { name: 'Reload', exact: true }).last().click();
    assert.equal((await sent(p, 'open', 2)).mode, 'reload');
    await emit(p, 'content.committed', committed(tab, '', { traversal: true }));
    await p.locator('[data-page-area][data-content-shown]').waitFor();

    await emit(p, 'content.unresponsive', { tab, responsive: false });
    await p.getByRole('heading', { name: 'This realm is not responding.' }).waitFor();
    await p.getByRole('button', { name: 'Wait' }).click();
    await p.locator('[data-page-area][data-content-shown]').waitFor();
    await emit(p, 'content.unresponsive', { tab, responsive: true });
    await emit(p, 'content.unresponsive', { tab, responsive: false });
    await p.getByRole('button', { name: 'Stop', exact: true }).click();
    assert.deepEqual(await sent(p, 'stop'), { tab });
    await p.getByRole('heading', { name: 'This realm stopped.' }).waitFor();
  }));

test('a loading page shows the load bar and Stop loading, which Escape and the button both do', () =>
  withOpen({}, async (p) => {
    const tab = await openAtlas(p);
    const bar = p.locator('[data-load-bar]');
    await emit(p, 'content.progress', { tab, progress: 0.3, loading: true });
    await bar.waitFor();
    assert.equal(await bar.getAttribute('aria-valuenow'), '30');
    await emit(p, 'content.progress', { tab, progress: 0.6, loading: true });
    await p.waitForFunction(() => document.querySelector('[data-load-bar]')?.getAttribute('aria-valuenow') === '60');
    // Escape anywhere in the interface stops the load.
    await p.locator('body').press('Escape');
    assert.deepEqual(await sent(p, 'stop'), { tab });
    await bar.waitFor({ state: 'detached' });
    await p.getByRole('button', { name: 'Reload', exact: true }).waitFor();

    await emit(p, 'content.progress', { tab, progress: 0.2, loading: true });
    await p.getByRole('button', { name: 'Stop loading', exact: true }).click();
    await sent(p, 'stop', 2);
    await bar.waitFor({ state: 'detached' });
    // Shift+Reload reloads past the cache.
    await p.getByRole('button', { name: 'Reload', exact: true }).click({ modifiers: ['Shift'] });
    assert.equal((await sent(p, 'open', 2)).mode, 'reload_bypass');

    // A panel left open (the find bar) takes no Escape but its own.
    await p.locator('body').press('Control+f');
    await p.locator('[data-find-bar]').waitFor();
    await emit(p, 'content.progress', { tab, progress: 0.2, loading: true });
    await p.evaluate(() => document.activeElement?.blur());
    await p.keyboard.press('Escape');
    await sent(p, 'stop', 3);
    assert.equal(await p.locator('[data-find-bar]').count(), 1, 'the find bar stays');
  }));

test('the zoom keys ask for the next level of the realm, and the address field shows and resets it', () =>
  withOpen({}, async (p) => {
    const tab = await openAtlas(p);
    await emit(p, 'content.zoom', { tab, label: 'atlas', percent: 100 });
    const chip = p.locator('[data-zoom]');
    assert.equal(await chip.count(), 0, 'nothing shown at 100 %');
    await p.locator('body').press('Control+=');
    assert.deepEqual(await sent(p, 'zoom'), { tab, percent: 110 });
    await emit(p, 'content.zoom', { tab, label: 'atlas', percent: 110 });
    await chip.waitFor();
    assert.equal(await chip.textContent(), '110 %');
    await p.locator('body').press('Control+-');
    assert.deepEqual(await sent(p, 'zoom', 2), { tab, percent: 100 });
    await emit(p, 'content.zoom', { tab, label: 'atlas', percent: 133 });
    await p.waitForFunction(() => document.querySelector('[data-zoom]')?.textContent === '133 %');
    await chip.click();
    assert.deepEqual(await sent(p, 'zoom', 3), { tab, percent: 100 });
    // Another realm's level is its own.
    await emit(p, 'content.zoom', { tab: 'elsewhere', label: 'bazaar', percent: 50 });
    assert.equal(await chip.textContent(), '133 %');
  }));

test('shortcuts typed in the content run in the interface', () =>
  withOpen({}, async (p) => {
    const tab = await openAtlas(p);
    await p.evaluate(() => document.activeElement?.blur());
    await emit(p, 'content.shortcut', { key: 'l', ctrl: true, shift: false, alt: false });
    await p.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Address');
    await nextFrame(p);
    assert.deepEqual(await field(p).evaluate((f) => [f.selectionStart, f.selectionEnd]), [0, 'atlas.vorn'.length]);

    await emit(p, 'content.shortcut', { key: 't', ctrl: true, shift: false, alt: false });
    await p.waitForFunction(() => document.querySelectorAll('[role="tab"]').length === 2);
    await lastSent(p, 'show', { tab: null });
    await emit(p, 'content.shortcut', { key: 'Tab', ctrl: true, shift: true, alt: false });
    await p.waitForFunction((id) => document.querySelector('[role="tab"][aria-selected="true"]')?.dataset.tabId === id, tab);
    await lastSent(p, 'show', { tab });

    await emit(p, 'content.committed', committed(tab, 'b.html'));
    await emit(p, 'content.shortcut', { key: 'ArrowLeft', ctrl: false, shift: false, alt: true });
    assert.equal((await sent(p, 'open', 2)).mode, 'traverse');
    await emit(p, 'content.shortcut', { key: 'w', ctrl: true, shift: false, alt: false });
    assert.deepEqual(await sent(p, 'close'), { tab });
    await p.waitForFunction(() => document.querySelectorAll('[role="tab"]').length === 1);
  }));

test('find in a content page: Ctrl+F from the page, the shell searches and counts, the page stays usable, Escape gives it the keys back', () =>
  withOpen({}, async (p) => {
    const tab = await openAtlas(p);
    await emit(p, 'content.shortcut', { key: 'f', ctrl: true, shift: false, alt: false });
    const findField = p.locator('[data-find-field]');
    await p.waitForFunction(() => document.activeElement?.hasAttribute('data-find-field'));
    // Drawn over the content as an overlay that leaves the page usable.
    const overlay = await overlayNow(p, true);
    assert.equal(overlay.modal, false);
    assert.ok(overlay.rects.length === 1 && overlay.rects[0].width > 0);

    await p.keyboard.type('beacon');
    await lastSent(p, 'find', { tab, text: 'beacon', case: false, direction: 'new' });
    const count = () => p.locator('[data-find-count]').textContent();
    const countIs = (text) => p.waitForFunction((t) => document.querySelector('[data-find-count]')?.textContent === t, text);
    // A late report of an earlier text counts for nothing.
    await emit(p, 'content.found', { tab, text: 'beaco', case: false, direction: 'new', matches: 5 });
    assert.equal(await count(), '');
    await emit(p, 'content.found', { tab, text: 'beacon', case: false, direction: 'new', matches: 3 });
    await countIs('1 of 3');

    for (const [key, direction, text] of [
      ['Enter', 'next', '2 of 3'],
      ['Enter', 'next', '3 of 3'],
      ['Enter', 'next', '1 of 3'],
      ['Shift+Enter', 'previous', '3 of 3'],
      ['F3', 'next', '1 of 3'],
    ]) {
      const before = (await ops(p, 'find')).length;
      await p.keyboard.press(key);
      assert.deepEqual(await sent(p, 'find', before + 1), { tab, text: 'beacon', case: false, direction }, key);
      await countIs(text);
    }
    await emit(p, 'content.found', { tab, text: 'beacon', case: false, direction: 'next', matches: 1 });
    assert.equal(await count(), '1 of 3');

    await p.getByRole('button', { name: 'Match case' }).click();
    await lastSent(p, 'find', { tab, text: 'beacon', case: true, direction: 'new' });
    await emit(p, 'content.found', { tab, text: 'beacon', case: true, direction: 'new', matches: 2 });
    await countIs('1 of 2');
    // The page took the keyboard (a click in it): the engine steps from there.
    await p.evaluate(() => window.dispatchEvent(new Event('blur')));
    await countIs('2 matches');

    await findField.focus();
    const focusesBefore = (await ops(p, 'focus')).length;
    await p.keyboard.press('Escape');
    await p.locator('[data-find-bar]').waitFor({ state: 'detached' });
    assert.deepEqual(await sent(p, 'find_stop'), { tab });
    assert.deepEqual(await sent(p, 'focus', focusesBefore + 1), { tab });
    await overlayNow(p, false);
  }));

test('links from the content: another realm in the tab, a new tab, a vorn link typed', () =>
  withOpen({}, async (p) => {
    const tab = await openAtlas(p);
    await emit(p, 'content.open_realm', { tab, label: 'bazaar', url: `${GW}bazaar/stalls.html` });
    assert.deepEqual(await sent(p, 'open', 2), {
      tab,
      label: 'bazaar',
      base: `${GW}bazaar/`,
      gateway: GW,
      url: `${GW}bazaar/stalls.html`,
      mode: 'push',
    });
    // The atlas page stays in the history behind it.
    assert.ok(await p.getByRole('button', { name: 'Back', exact: true }).isEnabled());
    await p.getByText('Reaching this realm through the nolt.').waitFor();

    await emit(p, 'content.open_realm', { tab, input: 'vorn://atlas.vorn/' });
    await p.waitForFunction(() => window.__navigations.at(-1) === 'vorn://atlas.vorn/');
    await sent(p, 'open', 3);
    await emit(p, 'content.committed', committed(tab, ''));

    await emit(p, 'content.new_tab', { tab, url: `${GW}atlas/new.html`, label: 'atlas' });
    await p.waitForFunction(() => document.querySelectorAll('[role="tab"]').length === 2);
    const opened = await sent(p, 'open', 4);
    assert.notEqual(opened.tab, tab);
    assert.deepEqual(opened, { tab: opened.tab, label: 'atlas', base: `${GW}atlas/`, gateway: GW, url: `${GW}atlas/new.html`, mode: 'push' });
    assert.equal(await activeTabId(p), opened.tab);
  }));

test('a new tab beyond the tab limit is refused, and the window says why', () =>
  withOpen({}, async (p) => {
    const tab = await openAtlas(p);
    for (let i = 1; i < 32; i++) await p.keyboard.press('Control+t');
    await p.waitForFunction(() => document.querySelectorAll('[role="tab"]').length === 32);
    await emit(p, 'content.new_tab', { tab, url: `${GW}atlas/new.html`, label: 'atlas' });
    await p.locator('[data-content-notice]').waitFor();
    assert.match(await p.locator('[data-content-notice]').textContent(), /32 tabs are open/);
    assert.equal(await p.locator('[role="tab"]').count(), 32);
    assert.equal((await ops(p, 'open')).length, 1);
  }));

test('settings clear one realm or every realm after asking', () =>
  withOpen({ realms: ['atlas', 'bazaar'] }, async (p) => {
    await go(p, 'settings');
    const list = p.getByRole('list', { name: 'Realms with data' });
    await list.waitFor();
    assert.deepEqual(await list.locator('li > span').allTextContents(), ['atlas.vorn', 'bazaar.vorn']);
    await p.getByRole('button', { name: 'Clear the data of bazaar.vorn' }).click();
    await p.getByText('Clear the data of bazaar.vorn?').waitFor();
    assert.deepEqual(await ops(p, 'clear_data'), []);
    await p.getByRole('alertdialog').getByRole('button', { name: 'Clear' }).click();
    assert.deepEqual(await sent(p, 'clear_data'), { label: 'bazaar' });
    await p.getByRole('button', { name: "Clear every realm's data" }).click();
    await p.getByRole('alertdialog').getByRole('button', { name: 'Cancel' }).click();
    assert.equal((await ops(p, 'clear_data')).length, 1);
    await p.getByRole('button', { name: "Clear every realm's data" }).click();
    await p.getByRole('alertdialog').getByRole('button', { name: 'Clear' }).click();
    assert.deepEqual(await sent(p, 'clear_data', 2), { label: null });
  }));

test('in a plain browser nothing of this shows', () =>
  withOpen({ shell: false }, async (p) => {
    await go(p, 'settings');
    await waitForStatus(p, 'builtin · settings');
    assert.equal(await p.getByRole('heading', { name: 'Realm data' }).count(), 0);
    assert.equal(await p.locator('[data-site-info]').count(), 0);
    assert.equal(await p.evaluate(() => document.documentElement.hasAttribute('data-content-shown')), false);
  }));

await runSuite(tests, [site, registry]);
