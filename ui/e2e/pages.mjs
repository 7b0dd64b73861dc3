// Browser-mode tests of the pages: built-in sites, registry table, search and
// the result pages, against the sample registry; an accessibility audit and
// screenshots of every page in both themes.
//   node e2e/pages.mjs          (NOLT_E2E_ONLY=substring runs a subset)

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { buildUi, launchBrowser, ROOT, runSuite, serveStatic, suiteRegistry, UI, withPage } from './harness.mjs';

const OUT = join(UI, 'e2e-out', 'dist-pages');
const SHOTS = join(UI, 'e2e-out', 'pages');
const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
const sampleDoc = JSON.parse(readFileSync(join(ROOT, 'samples', 'registry.json'), 'utf8'));
const sample = sampleDoc.snapshot;

const registry = await suiteRegistry();
const registryHost = new URL(registry.base).host;
buildUi(OUT, registry.base);
const site = await serveStatic(OUT);

/**
 * Stands in for the NOLT shell for two answers the browser-only resolver never
 * gives: a compute found on the registry (input "busybox") and a term with the
 * "shop" handler (a prompt mentioning nike). Every other call is refused, so
 * the interface takes its browser fallbacks as usual.
 */
function backendAnswers() {
  const compute = {
    kind: 'nolt',
    label: 'busybox',
    computeId: 'cmp-900',
    name: 'busybox',
    nodeId: 'node-chi-1',
    image: 'vorn/busybox:1',
    visibility: 'public',
    status: 'busy',
    freeSlots: 0,
    replicas: 2,
    class: 'cpu',
    backend: 'docker',
  };
  const shop = { kind: 'term', label: 'shop', query: 'nike air jordans', handler: 'shop', source: 'nolt', description: null, needsPrompt: false };
  const url = (label, query) => ({
    scheme: 'vorn',
    label,
    host: `${label}.vorn`,
    path: '/',
    query,
    fragment: null,
    display: query ? `vorn://${label}.vorn/?${query}` : `vorn://${label}.vorn/`,
  });
  window.__NOLT__ = {
    invoke(command, args) {
      const input = String(args?.input ?? '');
      if (command === 'navigate' && /busybox/i.test(input)) {
        return Promise.resolve({ input, url: url('busybox', null), hit: compute, error: null });
      }
      if (command === 'navigate' && /nike/i.test(input)) {
        return Promise.resolve({ input, url: url('shop', 'q=nike%20air%20jordans'), hit: shop, error: null });
      }
      return Promise.reject(`not answered here: ${command}`);
    },
    on: () => () => undefined,
  };
}

async function open({ viewport, theme = 'dark', backend = false } = {}) {
  const b = await launchBrowser({ viewport, colorScheme: theme });
  const errors = [];
  const popups = [];
  b.page.on('pageerror', (e) => errors.push(String(e)));
  b.context.on('page', (p) => popups.push(p));
  await b.page.addInitScript((t) => localStorage.setItem('nolt.theme', t), theme);
  if (backend) await b.page.addInitScript(backendAnswers);
  await b.page.goto(site.url);
  await b.page.locator('[data-page-area] [data-page="home"]').waitFor();
  // The first tab's own navigation to "home" redraws the page when it lands;
  // start only after it, so focus and clicks reach the final elements.
  await b.page.waitForFunction(() => document.querySelector('[data-status-line]')?.textContent === 'builtin · home');
  return {
    ...b,
    popups,
    done: async () => {
      await b.close();
      assert.deepEqual(errors, [], 'page errors');
    },
  };
}

const area = (page) => page.locator('[data-page-area]');

// The address field follows the tab once the new address has rendered.
const waitForAddress = (page, value) => page.waitForFunction((v) => document.querySelector('input[aria-label="Address"]')?.value === v, value);
const shown = (page, name) => area(page).locator(`[data-page="${name}"]`);

/** Submits `text` in the address field and waits for the page that answers. */
async function go(page, text, pageName) {
  const field = page.getByRole('combobox', { name: 'Address' });
  await field.click();
  // The field selects its text on the frame after it gains focus.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.keyboard.press('Control+a');
  await page.keyboard.type(text);
  // The field rewrites a recognised request once it has seen the term.
  await page.waitForTimeout(150);
  await page.keyboard.press('Enter');
  await shown(page, pageName).waitFor();
}

const texts = (locator) => locator.evaluateAll((els) => els.map((e) => e.textContent.trim()));

const tests = [];
const test = (name, fn) => tests.push({ name, fn });

test('the built-in pages show their texts', () =>
  withPage(open(), async (t) => {
    const p = t.page;
    const home = shown(p, 'home');
    assert.equal(await home.locator('h1').textContent(), 'NOLT');
    assert.deepEqual(await texts(home.locator('nav button')), [
      'vorn://home.vornthis page',
      `vorn://vorn.vorn${registryHost} · Soon...`,
      'vorn://nolt.vornterm · search the registry',
      'vorn://registry.vornpublic computes + peers',
      'vorn://status.vornbrowser + nolt',
      'vorn://help.vornhow vorn:// works',
      'vorn://settings.vornappearance · register terms',
    ]);
    assert.match(await home.textContent(), /Type a realm\. Default scheme is vorn:\/\/\./);
    assert.match(await home.textContent(), /On the web: domains\. On NOLT: realms\. Register names to accept prompts\./);

    // A tile navigates like the address field.
    await home.getByRole('button', { name: /vorn:\/\/help\.vorn/ }).click();
    const help = shown(p, 'help');
    await help.waitFor();
    assert.equal(await help.locator('h1').textContent(), 'How NOLT addresses work');
    assert.deepEqual(await texts(help.locator('h2')), ['Default scheme', 'Realms', 'Term → registry', 'Built-in sites', 'CLI']);
    const pres = await texts(help.locator('pre'));
    assert.equal(pres[0], 'x              →  vorn://x.vorn/\nx.vorn         →  vorn://x.vorn/\nvorn://x       →  vorn://x.vorn/\nvorn://x.vorn  →  vorn://x.vorn/');
    assert.equal(pres[1], 'Nolt -> search the registry for garage\nHey Nolt, find garage\nshop for nike air jordans   # only after "shop" registers');
    const links = await help.locator('a').evaluateAll((els) => els.map((a) => [a.href, a.target, a.rel]));
    assert.equal(links.length, 2);
    for (const [, target, rel] of links) assert.deepEqual([target, rel], ['_blank', 'noreferrer']);
    assert.equal(links[1][0], `${registry.base}/`);
    assert.deepEqual(await texts(help.locator('li button')), ['home', 'registry', 'status', 'settings']);

    // The in-text link of the term section (the list below has one too).
    await help.getByRole('button', { name: 'settings' }).first().click();
    const settings = shown(p, 'settings');
    await settings.waitFor();
    assert.equal(await settings.locator('h1').textContent(), 'Settings');
    // The browser-only term map: the built-in term and every compute name.
    const names = [...new Set(['nolt', ...sample.computes.map((c) => c.name.toLowerCase())])].sort((a, b) => a.localeCompare(b));
    await settings
      .locator('ul[aria-label="Network terms"] li')
      .nth(names.length - 1)
      .waitFor();
    const listed = await settings.locator('ul[aria-label="Network terms"] li .mono').allTextContents();
    assert.deepEqual(listed, names);
    const filler = await settings.locator('[data-filler-words]').textContent();
    for (const w of ['a', 'an', 'me', 'please', 'pls', 'the']) {
      assert.equal(filler.split(' · ').filter((x) => x === w).length, 2, w);
    }
    assert.match(await settings.textContent(), new RegExp(`register at ${registryHost.replace('.', '\\.')}/registry`));

    await go(p, 'status', 'status');
    const rows = await shown(p, 'status')
      .locator('dl > div')
      .evaluateAll((els) => els.map((e) => [e.querySelector('dt').textContent, e.querySelector('dd').textContent]));
    const peers = new Set([...sample.nodes, ...sample.peers].map((n) => n.id)).size;
    assert.deepEqual(rows, [
      ['Product', 'NOLT'],
      ['Version', '—'],
      ['Default scheme', 'vorn'],
      ['Registry', registryHost],
      ['Nolt phase', sample.phase],
      ['Peers', String(peers)],
      ['Computes', String(sample.computeStats?.total ?? sample.computes.length)],
    ]);

    await go(p, 'vorn', 'site');
    const siteLink = shown(p, 'site').locator('a');
    assert.equal(await siteLink.textContent(), registryHost);
    assert.deepEqual(await siteLink.evaluate((a) => [a.href, a.target, a.rel]), [`${registry.base}/`, '_blank', 'noreferrer']);
  }));

test('the registry page lists the sample rows and filters them', () =>
  withPage(open(), async (t) => {
    const p = t.page;
    await go(p, 'registry', 'registry');
    const page = shown(p, 'registry');
    await page.locator('table').waitFor();
    const s = sample.stats;
    assert.equal(await page.locator('[data-registry-counts]').textContent(), `${s.registered} registered · ${s.registeredNodes} nodes · ${s.registeredComputes} computes`);
    const rowData = () => page.locator('tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.querySelectorAll('td')].map((td) => td.innerText.trim())));
    const all = await rowData();
    assert.deepEqual(
      all.map((r) => r[0].split('\n')[0]),
      sample.computes.map((c) => c.name),
    );
    const byId = Object.fromEntries(sample.computes.map((c, i) => [c.id, all[i]]));
    // No entries in the sample: one compute row per compute, Node column empty.
    for (const r of all) assert.deepEqual([r[1], r[2]], ['compute', '—']);
    assert.equal(byId['cmp-001'][3], 'available · 2/3');
    assert.equal(byId['cmp-008'][3], 'available · 0/1');
    assert.equal(byId['cmp-013'][3], 'busy');
    assert.equal(byId['cmp-001'][4], 'cpu');
    assert.match(byId['cmp-009'][0], /^news\nnews$/);

    const online = sample.computes.filter((c) => c.status === 'available' || c.status === 'busy').map((c) => c.name);
    const filter = page.getByRole('checkbox', { name: 'Online only' });
    assert.equal(await filter.isChecked(), false);
    await filter.focus();
    await p.keyboard.press('Space');
    assert.deepEqual(
      (await rowData()).map((r) => r[0].split('\n')[0]),
      online,
    );
    await filter.click();
    assert.equal((await rowData()).length, sample.computes.length);

    // A name in the table navigates to it.
    await page.getByRole('button', { name: 'weather', exact: true }).click();
    await shown(p, 'prompt').waitFor();
    assert.equal(await shown(p, 'prompt').locator('h1').textContent(), 'weather');
  }));

test('realm marks appear for verified and keyed realms', () =>
  withPage(open(), async (t) => {
    const p = t.page;
    await go(p, 'registry', 'registry');
    const page = shown(p, 'registry');
    await page.locator('table').waitFor();
    // Rows ask for their marks as they come into view: scroll through the table.
    for (let y = 0; y < 4000; y += 300) {
      await area(p).evaluate((el, top) => (el.scrollTop = top), y);
      await p.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    }
    await page.locator('[data-row="pharmacy"] [data-realm-badges="pharmacy"]').waitFor();
    await page.locator('[data-row="translate"] [data-realm-badges="translate"]').waitFor();
    await p.waitForLoadState('networkidle');
    const marks = await page.locator('tbody tr').evaluateAll((trs) => trs.map((tr) => [tr.dataset.row, [...tr.querySelectorAll('[data-realm-badges] span')].map((s) => s.textContent).join('+')]));
    const expected = sample.computes.map((c) => {
      const b = sampleDoc.entities[c.name.toLowerCase()]?.badges ?? {};
      return [c.name, [b.verified === true && 'Verified', b.key === true && 'Key'].filter(Boolean).join('+')];
    });
    assert.deepEqual(marks, expected);
    // Spot checks that the table above really covers the interesting cases.
    const byName = Object.fromEntries(marks);
    assert.equal(byName.garage, 'Verified+Key');
    assert.equal(byName.shop, 'Verified');
    assert.equal(byName.pharmacy, 'Key');
    assert.equal(byName['9lives'], '');
    assert.equal(await page.locator('[data-realm-badges="garage"]').first().getAttribute('title'), 'Security marks for this realm');

    // The delivered prompt shows the marks of its realm.
    await go(p, 'garage -> cheap tires', 'delivered');
    const delivered = shown(p, 'delivered');
    await delivered.locator('[data-realm-badges="garage"]').waitFor();
    assert.deepEqual(await delivered.locator('[data-realm-badges] span').allTextContents(), ['Verified', 'Key']);
    assert.equal(await delivered.locator('h1').textContent(), 'garage');
    assert.match(await delivered.textContent(), /nolt · prompt/);
    assert.match(await delivered.textContent(), /cheap tires/);
  }));

test('the nolt prompt form leads to a search with scores', () =>
  withPage(open(), async (t) => {
    const p = t.page;
    await go(p, 'nolt', 'prompt');
    const form = shown(p, 'prompt');
    const input = form.getByRole('textbox', { name: 'What is your prompt?' });
    assert.equal(await input.getAttribute('placeholder'), 'search the registry for…');
    // The prompt field takes the focus once the page has rendered.
    await p.waitForFunction(() => document.activeElement?.id === 'nolt-prompt');
    assert.match(await form.textContent(), /nolt realm found!Search the public nolt registry/);
    // An empty prompt is not sent.
    await p.keyboard.press('Enter');
    await p.waitForTimeout(200);
    assert.equal(await shown(p, 'prompt').count(), 1);

    await p.keyboard.type('llama3');
    await p.keyboard.press('Enter');
    await shown(p, 'search').waitFor();
    const results = async (query) => {
      await p.waitForFunction((q) => {
        const page = document.querySelector('[data-page-area] [data-page="search"]');
        return page?.textContent.includes(`Query: ${q}`) && !page.querySelector('[role="status"]');
      }, query);
      return shown(p, 'search')
        .locator('[data-match]')
        .evaluateAll((els) => els.map((e) => [e.dataset.match, e.querySelector('[data-score]').textContent]));
    };
    // Only in an image (and the backend name of that compute).
    assert.deepEqual(await results('llama3'), [['translate', '100']]);
    await waitForAddress(p, 'nolt.vorn/?q=llama3');

    // Two words, each found only in other fields of different computes.
    await go(p, 'nolt -> catalog engine', 'search');
    assert.deepEqual(await results('catalog engine'), [
      ['shop', '10'],
      ['chess', '10'],
    ]);
    assert.match(await shown(p, 'search').textContent(), /Query: catalog engine/);

    await go(p, 'nolt -> zebra', 'search');
    assert.deepEqual(await results('zebra'), []);
    assert.match(await shown(p, 'search').textContent(), /No computes matched «zebra»\./);

    await shown(p, 'search').getByRole('button', { name: 'New prompt' }).click();
    await shown(p, 'prompt').waitFor();
  }));

test('unregistered terms, unknown realms, bad and web addresses have their pages', () =>
  withPage(open(), async (t) => {
    const p = t.page;
    await go(p, 'google -> shoes', 'term-unregistered');
    let page = shown(p, 'term-unregistered');
    assert.equal(await page.locator('h1').textContent(), 'google');
    assert.match(await page.textContent(), /^term not registeredgoogle«google» is not on the network term registryquery was: shoes/);
    assert.deepEqual(await texts(page.locator('button')), ['Register a term', 'Browse registry', 'Home']);

    await go(p, 'zzz-unknown', 'notice');
    page = shown(p, 'notice');
    assert.deepEqual(await texts(page.locator('p, h1')), ['vorn://zzz-unknown.vorn', 'Compute not found', 'Compute «zzz-unknown» not found on the nolt — try registry.vorn']);

    await go(p, 'bad.name', 'notice');
    await p.waitForFunction(() => document.querySelector('[data-page="notice"] h1')?.textContent === 'Invalid address');
    assert.deepEqual(await texts(shown(p, 'notice').locator('p, h1')), ['vorn://', 'Invalid address', 'invalid VORN name: bad.name']);
    await shown(p, 'notice').getByRole('button', { name: 'Registry' }).click();
    await shown(p, 'registry').waitFor();

    await go(p, 'https://example.test/private-path', 'legacy');
    page = shown(p, 'legacy');
    assert.deepEqual(await texts(page.locator('p, h1')), ['Outside the nolt', 'Not a realm', 'NOLT is for vorn:// realms. Open web pages in your system browser if needed.']);
    assert.doesNotMatch(await area(p).textContent(), /example\.test|private-path/);
    assert.equal(await page.locator('a').count(), 0);
    assert.equal(t.popups.length, 0);
    await page.getByRole('button', { name: 'Back to nolt' }).click();
    await shown(p, 'home').waitFor();
  }));

test('every control on the pages works from the keyboard', () =>
  withPage(open(), async (t) => {
    const p = t.page;
    // Tab from the page area's start reaches every tile, in order.
    const reached = [];
    await area(p).evaluate((el) => {
      el.tabIndex = -1;
      el.focus();
    });
    for (let i = 0; i < 7; i++) {
      await p.keyboard.press('Tab');
      reached.push(await p.evaluate(() => document.activeElement.textContent));
    }
    assert.deepEqual(
      reached.map((r) => r.split('.vorn')[0]),
      ['vorn://home', 'vorn://vorn', 'vorn://nolt', 'vorn://registry', 'vorn://status', 'vorn://help', 'vorn://settings'],
    );
    await p.keyboard.press('Enter');
    await shown(p, 'settings').waitFor();
    const light = shown(p, 'settings').getByRole('button', { name: 'Light' });
    await light.focus();
    await p.keyboard.press('Enter');
    // The theme is applied once the provider has re-rendered.
    await p.waitForFunction(() => document.documentElement.dataset.theme === 'light');
    assert.equal(await light.getAttribute('aria-pressed'), 'true');
    await p.keyboard.press('Tab');
    await p.keyboard.press('Space');
    await p.waitForFunction(() => localStorage.getItem('nolt.theme') === 'dark');
    assert.equal(await light.getAttribute('aria-pressed'), 'false');

    await go(p, 'translate', 'prompt');
    // The prompt field takes the focus once the page has rendered.
    await p.waitForFunction(() => document.activeElement?.id === 'nolt-prompt');
    await p.keyboard.type('hola mundo');
    await p.keyboard.press('Enter');
    await shown(p, 'delivered').waitFor();
    await waitForAddress(p, 'translate.vorn/?q=hola%20mundo');
    await shown(p, 'delivered').getByRole('button', { name: 'Registry' }).focus();
    await p.keyboard.press('Enter');
    await shown(p, 'registry').waitFor();
    // The registration link opens the registry site's page in a new window,
    // without telling it where the reader came from.
    const popup = p.context().waitForEvent('page');
    const request = p.context().waitForEvent('request', (r) => r.url() === `${registry.base}/registry`);
    await shown(p, 'registry').getByRole('button', { name: 'registration' }).focus();
    await p.keyboard.press('Enter');
    const [opened, sent] = await Promise.all([popup, request]);
    assert.notEqual(opened, p);
    assert.equal(sent.url(), `${registry.base}/registry`);
    assert.equal(sent.headers()['referer'], undefined);
  }));

test('with the registry down the registry page and the search say so', () =>
  registry.withFault('status=503', () =>
    withPage(open(), async (t) => {
      const p = t.page;
      await go(p, 'registry', 'registry');
      const alert = shown(p, 'registry').getByRole('alert');
      await alert.waitFor();
      assert.equal(await alert.textContent(), 'Could not reach public registry');
      assert.equal(await shown(p, 'registry').locator('table, [data-registry-counts]').count(), 0);

      await go(p, 'nolt -> gpu', 'search');
      await shown(p, 'search').locator('[role="status"]').waitFor({ state: 'detached' });
      assert.match(await shown(p, 'search').textContent(), /No computes matched «gpu»\./);
    }),
  ));

test('a compute and a shop term answered by the backend show their pages', () =>
  withPage(open({ backend: true }), async (t) => {
    const p = t.page;
    await go(p, 'busybox', 'compute');
    const compute = shown(p, 'compute');
    assert.equal(await compute.locator('h1').textContent(), 'busybox');
    const tiles = await compute
      .locator('[data-stat]')
      .evaluateAll((els) => els.map((e) => [e.dataset.stat, e.querySelector('[data-highlight]').textContent, e.querySelector('[data-highlight]').dataset.highlight]));
    assert.deepEqual(tiles, [
      ['Status', 'busy', 'false'],
      ['Slots', '0/2', 'false'],
      ['Visibility', 'public', 'false'],
      ['Class', 'cpu', 'false'],
    ]);
    assert.match(await compute.textContent(), /^vorn:\/\/busybox\.vorn · public nolt/);
    assert.match(await compute.textContent(), /This compute is registered but not currently available\./);
    await compute.getByRole('button', { name: 'Browse registry' }).click();
    await shown(p, 'registry').waitFor();

    await go(p, 'shop -> nike air jordans', 'shop');
    const shop = shown(p, 'shop');
    await shop.locator('[data-realm-badges="shop"]').waitFor();
    assert.deepEqual(await shop.locator('[data-realm-badges] span').allTextContents(), ['Verified']);
    assert.equal(await shop.locator('h1').textContent(), 'Shop');
    assert.match(await shop.textContent(), /Realm shop is registered for commerce prompts\.nike air jordans/);
    await shop.getByRole('button', { name: 'New prompt' }).click();
    await shown(p, 'prompt').waitFor();
    assert.equal(await shown(p, 'prompt').locator('input').getAttribute('placeholder'), 'your prompt…');
  }));

test('typing elsewhere while a prompt page arrives keeps every key where it was typed', async () => {
  await withPage(open(), async ({ page: p }) => {
    // Hold the registry's answers back, so that the term's page lands in the middle of the typing.
    const slow = async (route) => {
      await new Promise((r) => setTimeout(r, 1200));
      await route.continue().catch(() => undefined);
    };
    await p.route('**/api/registry/**', slow);
    const field = p.getByRole('combobox', { name: 'Address' });
    const selectAll = async () => {
      await field.click();
      await p.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      await p.keyboard.press('Control+a');
    };
    await selectAll();
    await p.keyboard.type('nolt');
    await p.waitForTimeout(150);
    await p.keyboard.press('Enter');
    // Straight back to the address field, typing while the answer is on its way.
    await selectAll();
    await p.keyboard.type('registry', { delay: 250 });
    const prompt = shown(p, 'prompt');
    await prompt.waitFor();
    assert.equal(await field.inputValue(), 'registry');
    assert.equal(await prompt.getByRole('textbox', { name: 'What is your prompt?' }).inputValue(), '');
    assert.equal(await p.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Address');

    // With the keyboard left alone, the prompt takes the focus when its page appears.
    await p.unroute('**/api/registry/**', slow);
    await p.getByRole('button', { name: 'Home', exact: true }).click();
    await shown(p, 'home').waitFor();
    await shown(p, 'home')
      .getByRole('button', { name: /vorn:\/\/nolt\.vorn/ })
      .click();
    await shown(p, 'prompt').waitFor();
    await p.waitForFunction(() => document.activeElement?.id === 'nolt-prompt');
  });
});

/** The contrast of an element's top border against the page background, colours resolved through a canvas. */
function borderContrast(element) {
  return element.evaluate((el) => {
    const paint = (...colours) => {
      const c = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
      for (const colour of colours) {
        c.fillStyle = colour;
        c.fillRect(0, 0, 1, 1);
      }
      return [...c.getImageData(0, 0, 1, 1).data.slice(0, 3)];
    };
    const lum = (rgb) => rgb.map((v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4)).reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
    const style = getComputedStyle(el);
    const page = getComputedStyle(document.documentElement).getPropertyValue('--background').trim();
    const [a, b] = [lum(paint(page)), lum(paint(page, style.borderTopColor))].sort((x, y) => y - x);
    return { width: parseFloat(style.borderTopWidth), style: style.borderTopStyle, ratio: (a + 0.05) / (b + 0.05) };
  });
}

test('registry rows line up: no empty line without marks, one baseline a row, a visible check box', async () => {
  for (const theme of ['dark', 'light']) {
    await withPage(open({ theme }), async ({ page: p }) => {
      await go(p, 'registry', 'registry');
      const page = shown(p, 'registry');
      await page.locator('table').waitFor();
      // Marks arrive row by row; the first rows hold marked and unmarked ones.
      await page.locator('[data-row="garage"] [data-realm-badges="garage"]').first().waitFor();
      await p.waitForLoadState('networkidle');
      const rows = await page.locator('tbody tr[data-row]').evaluateAll((trs) =>
        trs.slice(0, 10).map((tr) => {
          const name = tr.querySelector('td button');
          const above = tr.querySelector('[role="group"]') ?? name;
          const label = tr.querySelector('td > div.text-xs');
          // The baseline of each cell's first line: a zero-sized inline block sits on it.
          const baselines = [...tr.querySelectorAll('td')].flatMap((td) => {
            const walker = document.createTreeWalker(td, NodeFilter.SHOW_TEXT, { acceptNode: (n) => (n.data.trim() ? 1 : 3) });
            const text = walker.nextNode();
            if (!text) return [];
            const probe = document.createElement('span');
            probe.style.cssText = 'display:inline-block;width:0;height:0';
            text.parentNode.insertBefore(probe, text);
            const y = probe.getBoundingClientRect().bottom;
            probe.remove();
            return [y];
          });
          return {
            row: tr.dataset.row,
            marked: above !== name,
            gap: label ? label.getBoundingClientRect().top - above.getBoundingClientRect().bottom : null,
            spread: Math.max(...baselines) - Math.min(...baselines),
          };
        }),
      );
      assert.ok(rows.some((r) => !r.marked && r.gap !== null) && rows.some((r) => r.marked), `rows of both kinds: ${JSON.stringify(rows)}`);
      for (const r of rows) {
        assert.ok(r.spread <= 1, `${theme} ${r.row}: baselines differ by ${r.spread} px`);
        if (r.gap !== null) assert.ok(r.gap >= 0 && r.gap <= 6, `${theme} ${r.row}: ${r.gap} px above the label`);
      }

      const box = page.getByRole('checkbox', { name: 'Online only' });
      for (const checked of [false, true]) {
        if ((await box.isChecked()) !== checked) await box.click();
        const edge = await borderContrast(box);
        const state = `${theme} check box ${checked ? 'on' : 'off'}`;
        assert.ok(edge.style === 'solid' && edge.width >= 1, `${state} has a border: ${JSON.stringify(edge)}`);
        assert.ok(edge.ratio >= 3, `${state}: border contrast ${edge.ratio.toFixed(2)}`);
      }
    });
  }
});

test('the empty registry box is padded 20 px across and 32 px down', async () => {
  await withPage(open(), async ({ page: p }) => {
    const empty = { nodes: [], peers: [], computes: [], entries: [], stats: { registered: 0 } };
    await p.route('**/api/registry', (route) => route.fulfill({ json: empty }));
    await go(p, 'registry', 'registry');
    const box = shown(p, 'registry').locator('[data-registry-empty]');
    await box.waitFor();
    const padding = await box.evaluate((el) => [getComputedStyle(el).paddingLeft, getComputedStyle(el).paddingTop]);
    assert.deepEqual(padding, ['20px', '32px']);
  });
});

test('widely tracked titles are centred on their letters', async () => {
  for (const viewport of [
    { width: 1180, height: 780 },
    { width: 720, height: 480 },
  ]) {
    await withPage(open({ viewport }), async ({ page: p }) => {
      for (const [input, name] of [
        ['home', 'home'],
        ['vorn', 'site'],
      ]) {
        await go(p, input, name);
        // Found and measured in one go: the page the navigation answers with
        // may replace the one already shown (home) between two calls.
        const offset = await p.evaluate((pageName) => {
          const h = document.querySelector(`[data-page-area] [data-page="${pageName}"] [data-centred-word]`);
          const text = [...h.childNodes].find((n) => n.nodeType === 3 && n.data.trim());
          const first = text.data.search(/\S/);
          const last = text.data.trimEnd().length - 1;
          const glyph = (i) => {
            const r = document.createRange();
            r.setStart(text, i);
            r.setEnd(text, i + 1);
            return r.getBoundingClientRect();
          };
          // A glyph's box includes the letter spacing after it.
          const right = glyph(last).right - parseFloat(getComputedStyle(h).letterSpacing);
          // Centred in the area's content box, which a scroll bar narrows.
          const area = h.closest('[data-page-area]');
          return (glyph(first).left + right) / 2 - (area.getBoundingClientRect().left + area.clientWidth / 2);
        }, name);
        assert.ok(Math.abs(offset) <= 1.5, `${name} at ${viewport.width} px is ${offset.toFixed(1)} px off centre`);
      }
    });
  }
});

// Every page, with what to wait for before auditing. The compute and shop
// pages need the backend's answers.
const GALLERY = [
  ['home', 'home', 'home'],
  ['site', 'vorn', 'site'],
  ['help', 'help', 'help'],
  ['registry', 'registry', 'registry', (page) => page.locator('table').waitFor()],
  ['status', 'status', 'status'],
  ['settings', 'settings', 'settings', (page) => page.locator('ul[aria-label="Network terms"]').waitFor()],
  ['prompt', 'nolt', 'prompt'],
  ['search', 'nolt -> garage', 'search', (page) => page.locator('[data-match]').first().waitFor()],
  ['search-empty', 'nolt -> zebra', 'search', (page) => page.locator('[role="status"]').waitFor({ state: 'detached' })],
  ['delivered', 'garage -> cheap tires', 'delivered', (page) => page.locator('[data-realm-badges="garage"]').waitFor()],
  ['term-unregistered', 'google -> shoes', 'term-unregistered'],
  ['not-found', 'zzz-unknown', 'notice'],
  ['invalid', 'bad.name', 'notice'],
  ['legacy', 'https://example.test/', 'legacy'],
  ['compute', 'busybox', 'compute'],
  ['shop', 'shop -> nike air jordans', 'shop', (page) => page.locator('[data-realm-badges="shop"]').waitFor()],
];

// Besides every serious or critical finding, these say the window's structure
// is wrong whatever their impact: content outside any landmark, controls
// nested in controls, a name that does not hold the text shown.
const STRUCTURE_RULES = ['region', 'nested-interactive', 'label-content-name-mismatch', 'aria-required-children', 'aria-required-parent'];

async function audit(page) {
  // Colours read in the middle of a transition (the address field fades its
  // background as it loses the focus) are neither theme's: let them settle.
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => undefined))));
  await page.addScriptTag({ path: AXE });
  return page.evaluate(async (structure) => {
    // The whole window: tab strip, header, page and footer.
    const r = await window.axe.run(document, { resultTypes: ['violations'] });
    return r.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical' || structure.includes(v.id))
      .map(
        (v) =>
          `${v.id} (${v.impact}): ${v.nodes
            .map((n) => n.target.join(' '))
            .slice(0, 4)
            .join(', ')}`,
      );
  }, STRUCTURE_RULES);
}

test('no serious accessibility faults on any page, in either theme', async () => {
  const faults = [];
  for (const theme of ['dark', 'light']) {
    await withPage(open({ theme, backend: true }), async (t) => {
      for (const [name, input, pageName, ready] of GALLERY) {
        await go(t.page, input, pageName);
        if (ready) await ready(shown(t.page, pageName));
        for (const f of await audit(t.page)) faults.push(`${theme} ${name}: ${f}`);
      }
    });
  }
  mkdirSync(SHOTS, { recursive: true });
  writeFileSync(join(SHOTS, 'axe-faults.txt'), faults.join('\n') + '\n');
  assert.deepEqual(faults, [], `see ${join(SHOTS, 'axe-faults.txt')}`);
});

test('screenshots of every page in both themes and sizes', async () => {
  mkdirSync(SHOTS, { recursive: true });
  for (const theme of ['dark', 'light']) {
    for (const viewport of [
      { width: 1180, height: 780 },
      { width: 720, height: 480 },
    ]) {
      await withPage(open({ theme, viewport, backend: true }), async (t) => {
        for (const [name, input, pageName, ready] of GALLERY) {
          await go(t.page, input, pageName);
          if (ready) await ready(shown(t.page, pageName));
          await t.page.mouse.move(0, viewport.height - 1);
          await t.page.screenshot({ path: join(SHOTS, `${name}-${theme}-${viewport.width}x${viewport.height}.png`) });
        }
      });
    }
  }
});

await runSuite(tests, [site, registry]);
