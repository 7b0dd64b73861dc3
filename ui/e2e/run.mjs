// Browser-mode tests of the interface: a build pointed at the sample
// registry, served on loopback and driven in headless Chromium.
//   node e2e/run.mjs            (NOLT_E2E_ONLY=substring runs a subset)

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { buildUi, launchBrowser, ROOT, runSuite, serveStatic, suiteRegistry, UI, withPage } from './harness.mjs';

const OUT = join(UI, 'dist-e2e');
const SHOTS = join(UI, 'e2e-out', 'chrome');
const sample = JSON.parse(readFileSync(join(ROOT, 'samples', 'registry.json'), 'utf8')).snapshot;

const registry = await suiteRegistry();
buildUi(OUT, registry.base);
const site = await serveStatic(OUT);

/** Stands in for the NOLT shell: answers only what a test gives it, rejects the rest. */
function fakeShell({ launchLinks, answers }) {
  const handlers = new Map();
  window.__shellCalls = [];
  window.__NOLT__ = {
    invoke(command) {
      window.__shellCalls.push(command);
      if (command === 'shell:deep_link.get_current') return Promise.resolve(launchLinks);
      if (command === 'shell:event.listen' || command === 'shell:event.unlisten') return Promise.resolve(null);
      if (answers && command in answers) return Promise.resolve(answers[command]);
      return Promise.reject(`no such command: ${command}`);
    },
    on(event, handler) {
      handlers.set(event, handler);
      return () => handlers.delete(event);
    },
  };
  window.__emit = (event, payload) => handlers.get(event)?.(payload);
}

/** Opens the interface in a fresh browser; fails the test on any page error. */
async function open({ shell = null, viewport, theme = null, colorScheme, home = true } = {}) {
  const b = await launchBrowser({ viewport, colorScheme });
  const errors = [];
  const warnings = [];
  const requests = [];
  b.page.on('pageerror', (e) => errors.push(String(e)));
  b.page.on('console', (m) => m.type() === 'warning' && warnings.push(m.text()));
  b.page.on('request', (r) => r.url().startsWith(registry.base) && requests.push(new URL(r.url()).pathname));
  if (shell) await b.page.addInitScript(fakeShell, shell);
  if (theme) await b.page.addInitScript((t) => localStorage.setItem('nolt.theme', t), theme);
  await b.page.goto(site.url);
  if (home) {
    // The page shows the first frame the build drew before the interface's
    // script has taken it over.
    await b.page.waitForFunction(() => window.__noltFirstFrameClicks !== undefined);
    await b.page.getByRole('tab', { name: /Home/ }).waitFor();
    await waitForStatus(b.page, 'builtin · home');
  }
  return {
    ...b,
    errors,
    warnings,
    requests,
    done: async () => {
      await b.close();
      assert.deepEqual(errors, [], 'page errors');
    },
  };
}

const waitForStatus = (page, text) => page.waitForFunction((t) => document.querySelector('[data-status-line]')?.textContent === t, text);
const tabTitles = (page) => page.locator('[role="tab"]').evaluateAll((els) => els.map((e) => e.textContent.replace(/[…]/g, '').trim()));
const activeTitle = (page) => page.locator('[role="tab"][aria-selected="true"]').textContent();
const waitForActiveTitle = (page, title) => page.waitForFunction((t) => document.querySelector('[role="tab"][aria-selected="true"]')?.textContent === t, title);
const address = (page) => page.getByRole('combobox', { name: 'Address' });

const nextFrame = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));

async function typeInto(page, text) {
  await address(page).click();
  // Focusing selects the whole text on the next frame; let that happen first.
  await nextFrame(page);
  await page.keyboard.press('Control+a');
  await page.keyboard.type(text);
}

async function submit(page, text, { expectBadge = false } = {}) {
  await typeInto(page, text);
  if (expectBadge) await page.locator('[data-term-badge]').waitFor();
  await page.keyboard.press('Enter');
}

const tests = [];
const test = (name, fn) => tests.push({ name, fn });

test('start-up renders the home tab with the registry figures', () =>
  withPage(open(), async (t) => {
    assert.deepEqual(await tabTitles(t.page), ['Home']);
    assert.equal(await t.page.title(), 'NOLT');
    assert.equal(await address(t.page).inputValue(), 'home.vorn');
    const ids = new Set([...(sample.nodes ?? []), ...(sample.peers ?? [])].map((n) => n.id));
    const computes = sample.computeStats?.total ?? sample.computes.length;
    await t.page.waitForFunction(() => document.querySelector('[data-footer-figures]')?.textContent.includes('peers'));
    const figures = await t.page.locator('[data-footer-figures]').textContent();
    assert.equal(figures, `phase ${sample.phase}${ids.size} peers${computes} computesvorn://`);
    assert.ok(await t.page.locator('header').getByRole('button', { name: 'Back', exact: true }).isDisabled());
    await t.page.waitForFunction(() => document.documentElement.dataset.theme === 'dark' && localStorage.getItem('nolt.theme') === 'dark');
    // Without a shell the registry page is fed straight from the registry site.
    await submit(t.page, 'registry');
    await waitForStatus(t.page, 'builtin · registry');
    const names = sample.computes.map((c) => c.name);
    await t.page.waitForFunction((n) => n.every((name) => document.querySelector('[data-page-area]').textContent.includes(name)), names);
  }));

test('typing nolt shows the badge and the tooltip after the pause', () =>
  withPage(open(), async (t) => {
    await typeInto(t.page, 'nolt');
    const badge = t.page.locator('[data-term-badge]');
    await badge.waitFor();
    assert.equal(await badge.textContent(), 'nolt.vorn');
    assert.equal(await badge.getAttribute('title'), 'Registered term · builtin');
    const tip = t.page.getByRole('status');
    assert.deepEqual(await tip.locator('p').allTextContents(), ['nolt realm found!', 'what is your prompt?', 'Search the public nolt registry']);
    assert.equal(await address(t.page).getAttribute('placeholder'), 'what is your prompt?');
    assert.equal(await address(t.page).getAttribute('aria-describedby'), 'realm-tooltip');
    // A published compute is a term too, and leaving the field drops the match.
    await typeInto(t.page, 'weather tomorrow');
    await t.page.waitForFunction(() => document.querySelector('[data-term-badge]')?.textContent === 'weather.vorn');
    assert.equal(await badge.getAttribute('title'), 'Registered term · nolt');
    await t.page.keyboard.press('Escape');
    await t.page.locator('[data-page-area]').click({ position: { x: 5, y: 5 } });
    await badge.waitFor({ state: 'detached' });
    assert.equal(await address(t.page).inputValue(), 'home.vorn');
    // A web address is never a realm.
    await typeInto(t.page, 'https://nolt.vorn/');
    await t.page.waitForTimeout(300);
    assert.equal(await badge.count(), 0);
  }));

test('keys typed right after focusing replace the address and survive the deferred select', () =>
  withPage(open(), async (t) => {
    // Hold animation frames back so the focus-time select runs only when the test says.
    await t.page.evaluate(() => {
      window.__frames = [];
      window.requestAnimationFrame = (cb) => window.__frames.push(cb);
    });
    await address(t.page).click();
    await t.page.keyboard.type('gar');
    await t.page.evaluate(() => window.__frames.splice(0).forEach((cb) => cb(performance.now())));
    await t.page.keyboard.type('age');
    assert.equal(await address(t.page).inputValue(), 'garage');
  }));

test('submitting navigates to the prompt address', () =>
  withPage(open(), async (t) => {
    const cases = [
      ['nolt -> cheap gpu', 'nolt.vorn/?q=cheap%20gpu', 'term · nolt · nolt', 'nolt · prompt'],
      ['Hey Nolt, find me a garage', 'nolt.vorn/?q=garage', 'term · nolt · nolt', 'nolt · prompt'],
      // "find" is a lead word: the backend reads the prompt address back as the bare term
      ['nolt find', 'nolt.vorn', 'term · nolt · prompt?', 'nolt'],
      ['nolt', 'nolt.vorn', 'term · nolt · prompt?', 'nolt'],
    ];
    for (const [typed, shown, status, title] of cases) {
      await submit(t.page, typed, { expectBadge: true });
      await waitForStatus(t.page, status);
      await t.page.waitForFunction((v) => document.querySelector('input[aria-label="Address"]').value === v, shown);
      // The same address twice in a row: the status and field already match,
      // so wait for the tab to finish loading ("…" goes away).
      await waitForActiveTitle(t.page, title);
    }
    for (const [typed, status, title] of [
      ['registry', 'builtin · registry', 'Registry'],
      ['zzz-unknown', 'not found · zzz-unknown', 'zzz-unknown'],
      ['https://example.test/x', 'legacy web', 'example.test'],
      ['bad.name', 'error', 'Error'],
    ]) {
      await submit(t.page, typed);
      await waitForStatus(t.page, status);
      assert.equal(await activeTitle(t.page), title, typed);
    }
    // History: Back twice, then a new navigation drops the forward entries.
    await t.page.locator('header').getByRole('button', { name: 'Back', exact: true }).click();
    await waitForStatus(t.page, 'legacy web');
    await t.page.locator('header').getByRole('button', { name: 'Back', exact: true }).click();
    await waitForStatus(t.page, 'not found · zzz-unknown');
    assert.ok(await t.page.locator('header').getByRole('button', { name: 'Forward', exact: true }).isEnabled());
    await t.page.locator('header').getByRole('button', { name: 'Home', exact: true }).click();
    await waitForStatus(t.page, 'builtin · home');
    assert.ok(await t.page.locator('header').getByRole('button', { name: 'Forward', exact: true }).isDisabled());
    await t.page.locator('header').getByRole('button', { name: 'Reload', exact: true }).click();
    await waitForStatus(t.page, 'builtin · home');
    const shown = await t.page.evaluate(() => document.querySelector('[data-scheme-chip]').textContent);
    assert.equal(shown, 'vorn://');
  }));

/** The selected part of the focused text field, or null when no field has the focus. */
const selectedAddress = (p) =>
  p.evaluate(() => {
    const el = document.activeElement;
    return el instanceof HTMLInputElement ? el.value.slice(el.selectionStart, el.selectionEnd) : null;
  });

test('tabs open, close, reorder, and the shortcuts work', () =>
  withPage(open(), async (t) => {
    const p = t.page;
    // A new tab, from the button or the shortcut, takes the keys in its address field, all of it selected.
    await p.getByRole('button', { name: 'New tab', exact: true }).click();
    assert.equal(await selectedAddress(p), 'home.vorn', 'the New tab button');
    await p.keyboard.press('Escape');
    await p.keyboard.press('Control+t');
    assert.equal(await selectedAddress(p), 'home.vorn', 'Ctrl+T');
    assert.deepEqual(await tabTitles(p), ['Home', 'Home', 'Home']);
    await p.keyboard.type('help');
    await p.keyboard.press('Enter');
    await waitForStatus(p, 'builtin · help');
    await p.keyboard.press('Control+2');
    await submit(p, 'status');
    await waitForStatus(p, 'builtin · status');
    await p.keyboard.press('Control+1');
    await submit(p, 'registry');
    await waitForStatus(p, 'builtin · registry');
    assert.deepEqual(await tabTitles(p), ['Registry', 'Status', 'Help']);

    const steps = [
      ['Control+9', 'Registry'],
      ['Control+Shift+Tab', 'Help'],
      ['Control+Tab', 'Registry'],
      ['Control+Tab', 'Status'],
      ['Meta+3', 'Help'],
      ['Control+PageDown', 'Registry'],
      ['Control+PageUp', 'Help'],
      ['Control+1', 'Registry'],
    ];
    for (const [keys, active] of steps) {
      await p.keyboard.press(keys);
      assert.equal(await activeTitle(p), active, keys);
    }
    // Alt+Left and Alt+Right move through the tab's history.
    await p.keyboard.press('Alt+ArrowLeft');
    await waitForStatus(p, 'builtin · home');
    await p.keyboard.press('Alt+ArrowRight');
    await waitForStatus(p, 'builtin · registry');
    // What was typed for one tab stays with it: the next tab shows its own address.
    await p.keyboard.press('Control+l');
    await p.keyboard.type('half typed');
    await p.keyboard.press('Control+Tab');
    assert.equal(await activeTitle(p), 'Status');
    assert.equal(await p.locator('input[aria-label="Address"]').inputValue(), 'status.vorn');

    // Drag the first tab past the centre of the last one.
    const tabs = p.locator('[role="tab"]');
    const first = await tabs.nth(0).boundingBox();
    const last = await tabs.nth(2).boundingBox();
    await p.mouse.move(first.x + 20, first.y + 16);
    await p.mouse.down();
    await p.mouse.move(first.x + 34, first.y + 18);
    await p.waitForFunction(() => document.querySelector('[role="tab"]').classList.contains('opacity-40'));
    await p.mouse.move(last.x + last.width * 0.75, first.y + 18, { steps: 5 });
    await p.locator('[data-drop-marker]').waitFor();
    await p.mouse.up();
    assert.deepEqual(await tabTitles(p), ['Status', 'Help', 'Registry']);
    assert.equal(await p.locator('[data-drop-marker]').count(), 0);

    // A press that barely moves is a click: it selects.
    const status = await tabs.nth(0).boundingBox();
    await p.mouse.move(status.x + 30, status.y + 10);
    await p.mouse.down();
    await p.mouse.move(status.x + 32, status.y + 11);
    await p.mouse.up();
    assert.equal(await activeTitle(p), 'Status');

    // Closing: shortcut, middle button, close button; the last tab comes back home.
    await p.keyboard.press('Control+w');
    assert.deepEqual(await tabTitles(p), ['Help', 'Registry']);
    assert.equal(await activeTitle(p), 'Help');
    await tabs.nth(1).click({ button: 'middle' });
    assert.deepEqual(await tabTitles(p), ['Help']);
    await p.getByRole('button', { name: 'Close Help', exact: true }).click();
    await waitForStatus(p, 'builtin · home');
    assert.deepEqual(await tabTitles(p), ['Home']);

    // The address field shortcut selects everything in it.
    await p.keyboard.press('Control+l');
    assert.equal(await selectedAddress(p), 'home.vorn');
    await p.keyboard.press('Escape');

    // No more than 32 tabs.
    for (let i = 0; i < 34; i++) await p.keyboard.press('Control+t');
    assert.equal(await tabs.count(), 32);
    assert.ok(t.warnings.includes('[NOLT] tab limit (32) reached'));
  }));

test('the address field asks for no spelling help, in attributes every engine reads', () =>
  withPage(open(), async (t) => {
    const attributes = await address(t.page).evaluate((el) => Object.fromEntries(['autocorrect', 'autocapitalize', 'spellcheck', 'autocomplete'].map((a) => [a, el.getAttribute(a)])));
    assert.deepEqual(attributes, { autocorrect: 'off', autocapitalize: 'off', spellcheck: 'false', autocomplete: 'off' });
  }));

test('a full tab strip shows that tabs are hidden and keeps the active tab in view', () =>
  withPage(open({ viewport: { width: 720, height: 480 } }), async (t) => {
    const p = t.page;
    // The scrolling row that holds the tab list (and the close buttons beside its tabs).
    const list = p.locator('[data-tab-row]');
    // Where the active tab sits inside the strip, and which ends hide tabs.
    // The strip scrolls after the switch has drawn: wait for the ends it
    // should then hide before measuring.
    const viewOnceHiding = async (hidden) => {
      await list.evaluate(
        (el, want) =>
          new Promise((done) => {
            const until = performance.now() + 5000;
            const check = () => ((el.dataset.hiddenTabs ?? '') === want || performance.now() > until ? done() : requestAnimationFrame(check));
            check();
          }),
        hidden,
      );
      const v = await view();
      assert.equal(v.hidden, hidden);
      return v;
    };
    const view = () =>
      list.evaluate((el) => {
        const strip = el.getBoundingClientRect();
        const tab = el.querySelector('[aria-selected="true"]').getBoundingClientRect();
        return { hidden: el.dataset.hiddenTabs ?? '', left: tab.left - strip.left, right: strip.right - tab.right };
      });
    // Inside the strip, and off a fade where an end fades out. Tabs are as
    // wide as their titles, in fractions of a pixel, and the strip scrolls by
    // whole ones: at the very end the last tab may pass the edge by less than
    // half a pixel.
    const clearOfFades = (v, what) => {
      const room = (side) => (v.hidden.includes(side) ? 20 : -0.5);
      assert.ok(v.left >= room('start') && v.right >= room('end'), `${what}: ${JSON.stringify(v)}`);
    };
    assert.equal((await view()).hidden, '');
    for (let i = 0; i < 20; i++) await p.keyboard.press('Control+t');
    await p.waitForFunction(() => document.querySelectorAll('[role="tab"]').length === 21);
    let v = await viewOnceHiding('start');
    clearOfFades(v, 'the new last tab');
    // The hidden end says how many tabs it hides: at least those wholly out of view.
    const counted = async (side) => {
      const button = p.locator(`[data-hidden-count="${side}"]`);
      await button.waitFor();
      const label = await button.getAttribute('aria-label');
      const m = /^Show (\d+) hidden tabs? on the (left|right)$/.exec(label);
      assert.ok(m && m[2] === (side === 'start' ? 'left' : 'right'), label);
      assert.equal(await button.textContent(), side === 'start' ? `‹ ${m[1]}` : `${m[1]} ›`);
      return Number(m[1]);
    };
    const outOfView = (side) =>
      list.evaluate((el, s) => {
        const strip = el.getBoundingClientRect();
        return [...el.querySelectorAll('[role="tab"]')].filter((t) => {
          const r = t.getBoundingClientRect();
          return s === 'start' ? r.right <= strip.left : r.left >= strip.right;
        }).length;
      }, side);
    const hiddenAtStart = await counted('start');
    assert.ok(hiddenAtStart >= (await outOfView('start')) && hiddenAtStart > 0 && hiddenAtStart < 21, `${hiddenAtStart} counted`);
    assert.equal(await p.locator('[data-hidden-count="end"]').count(), 0);
    // A press on it brings hidden tabs into view: fewer are hidden at the start.
    await p.locator('[data-hidden-count="start"]').click();
    await p.waitForFunction((n) => {
      const label = document.querySelector('[data-hidden-count="start"]')?.getAttribute('aria-label') ?? 'Show 0';
      return Number(/\d+/.exec(label)[0]) < n;
    }, hiddenAtStart);
    assert.ok((await counted('end')) > 0, 'the tabs scrolled out at the end are counted there');
    await p.keyboard.press('Control+1');
    v = await viewOnceHiding('end');
    clearOfFades(v, 'the first tab after Ctrl+1');
    for (let i = 0; i < 10; i++) await p.keyboard.press('Control+Tab');
    v = await viewOnceHiding('start end');
    clearOfFades(v, 'the eleventh tab after Ctrl+Tab');
  }));

test("a page's control opens in a tab behind with the middle button or Ctrl, in front with Shift too", () =>
  withPage(open(), async (t) => {
    const p = t.page;
    await waitForStatus(p, 'builtin · home');
    await p.getByRole('button', { name: /vorn:\/\/registry\.vorn/ }).click({ button: 'middle' });
    await p.getByRole('button', { name: /vorn:\/\/status\.vorn/ }).click({ modifiers: ['Control'] });
    await p.waitForFunction(() => document.querySelectorAll('[role="tab"]').length === 3);
    assert.equal(await activeTitle(p), 'Home', 'both behind the home tab');
    await p.getByRole('button', { name: /vorn:\/\/help\.vorn/ }).click({ modifiers: ['Control', 'Shift'] });
    await p.waitForFunction(() => document.querySelectorAll('[role="tab"]').length === 4);
    await waitForStatus(p, 'builtin · help');
    assert.deepEqual(await tabTitles(p), ['Home', 'Registry', 'Status', 'Help']);
    // The new tab has nothing to go back to.
    assert.equal(await p.getByRole('button', { name: 'Back', exact: true }).isDisabled(), true);
  }));

test('a deep link arriving twice within 1.5 s opens once', () =>
  withPage(open({ shell: { launchLinks: ['vorn:weather'], answers: {} }, home: false }), async (t) => {
    const p = t.page;
    await waitForStatus(p, 'term · weather · prompt?');
    await p.evaluate(() => window.__emit('nolt://open', { urls: ['VORN://weather', 'https://ignored.test/'] }));
    await p.evaluate(() => window.__emit('nolt://open', { urls: ['vorn://maps'] }));
    await waitForStatus(p, 'term · maps · prompt?');
    assert.deepEqual(await tabTitles(p), ['weather', 'maps']);
    // The home tab was reused: "home" is one step back in its history.
    await p.keyboard.press('Control+1');
    assert.ok(await p.locator('header').getByRole('button', { name: 'Back', exact: true }).isEnabled());
    await p.waitForTimeout(1600);
    await p.evaluate(() => window.__emit('nolt://open', { urls: ['vorn://weather'] }));
    await p.waitForFunction(() => [...document.querySelectorAll('[role="tab"]')].map((e) => e.textContent).join('|') === 'weather|maps|weather');
    assert.deepEqual(await tabTitles(p), ['weather', 'maps', 'weather']);
  }));

test('the term list is fetched at most once however much is typed', async () => {
  const records = [
    { term: 'nolt', handler: 'nolt', description: 'Search the public nolt registry', source: 'builtin', origin: null },
    { term: 'garage', handler: 'prompt', description: 'Registered on the public nolt', source: 'nolt', origin: null },
  ];
  await withPage(open({ shell: { launchLinks: null, answers: { list_terms: records } } }), async (t) => {
    const p = t.page;
    const before = t.requests.length;
    const text = 'garage -> cheap tires for my old car please and thank you '.repeat(4).slice(0, 200);
    await address(p).click();
    for (let i = 0; i < text.length; i += 20) {
      await p.keyboard.type(text.slice(i, i + 20));
      await p.waitForTimeout(90);
    }
    await p.locator('[data-term-badge]').waitFor();
    const listCalls = await p.evaluate(() => window.__shellCalls.filter((c) => c === 'list_terms').length);
    assert.equal(listCalls, 1);
    assert.deepEqual(t.requests.slice(before), []);
  });
});

test('with the registry down the chrome still works', () =>
  registry.withFault('status=503', () =>
    withPage(open(), async (t) => {
      const p = t.page;
      const figures = await p.locator('[data-footer-figures]').textContent();
      assert.equal(figures, 'phase 1vorn://');
      await typeInto(p, 'nolt');
      await p.locator('[data-term-badge]').waitFor();
      await submit(p, 'weather');
      await waitForStatus(p, 'not found · weather');
      await submit(p, 'nolt -> gpus', { expectBadge: true });
      await waitForStatus(p, 'term · nolt · nolt');
      await p.keyboard.press('Control+t');
      await waitForStatus(p, 'builtin · home');
      assert.deepEqual(await tabTitles(p), ['nolt · prompt', 'Home']);
      await p.keyboard.press('Control+w');
      assert.deepEqual(await tabTitles(p), ['nolt · prompt']);
    }),
  ));

test('screenshots of the chrome in both themes and sizes', async () => {
  rmSync(SHOTS, { recursive: true, force: true });
  mkdirSync(SHOTS, { recursive: true });
  for (const theme of ['dark', 'light']) {
    for (const viewport of [
      { width: 1180, height: 780 },
      { width: 720, height: 480 },
    ]) {
      await withPage(open({ theme, viewport, colorScheme: theme }), async (t) => {
        assert.equal(await t.page.evaluate(() => document.documentElement.dataset.theme), theme);
        await t.page.keyboard.press('Control+t');
        await submit(t.page, 'help');
        await waitForStatus(t.page, 'builtin · help');
        await typeInto(t.page, 'nolt -> cheap gpu');
        await t.page.getByRole('status').waitFor();
        await t.page.screenshot({ path: join(SHOTS, `chrome-${theme}-${viewport.width}x${viewport.height}.png`) });
        // The toggle flips the theme and stores it.
        await t.page.keyboard.press('Escape');
        const other = theme === 'dark' ? 'light' : 'dark';
        await t.page
          .locator('header')
          .getByRole('button', { name: `Switch to ${other} mode`, exact: true })
          .click();
        await t.page.waitForFunction((o) => document.documentElement.dataset.theme === o && localStorage.getItem('nolt.theme') === o, other);
        await t.page
          .locator('header')
          .getByRole('button', { name: `Switch to ${theme} mode`, exact: true })
          .waitFor();
      });
    }
  }
});

await runSuite(tests, [site, registry]);
