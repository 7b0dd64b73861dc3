// Browser-mode tests of find in page on the interface's own pages: the bar,
// its keys, its count and the marks it leaves in the page area (and only
// there), with an accessibility audit of the bar.
//   node e2e/find.mjs           (NOLT_E2E_ONLY=substring runs a subset)

import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { buildUi, launchBrowser, runSuite, serveStatic, suiteRegistry, UI, waitForStatus, withPage } from './harness.mjs';

const OUT = join(UI, 'e2e-out', 'dist-find');
const SHOTS = join(UI, 'e2e-out', 'find');
const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

const registry = await suiteRegistry();
buildUi(OUT, registry.base);
const site = await serveStatic(OUT);
mkdirSync(SHOTS, { recursive: true });

async function openHelp() {
  const b = await launchBrowser();
  const errors = [];
  b.page.on('pageerror', (e) => errors.push(String(e)));
  await b.page.goto(site.url);
  await b.page.getByRole('tab', { name: /Home/ }).waitFor();
  await waitForStatus(b.page, 'builtin · home');
  const address = b.page.getByRole('combobox', { name: 'Address' });
  await address.fill('help');
  await address.press('Enter');
  await waitForStatus(b.page, 'builtin · help');
  await b.page.waitForFunction(() => document.querySelector('[data-page-area] h1')?.textContent === 'How NOLT addresses work');
  return {
    ...b,
    done: async () => {
      await b.close();
      assert.deepEqual(errors, [], 'page errors');
    },
  };
}

const count = (page) => page.locator('[data-find-count]').textContent();
const waitForCount = (page, text) => page.waitForFunction((t) => document.querySelector('[data-find-count]')?.textContent === t, text);

// The marks in the page: how many, and the current one as its text and
// the number of marks that come before it in the page.
const marks = (page) =>
  page.evaluate(() => {
    const all = [...(CSS.highlights.get('nolt-find') ?? [])];
    const current = [...(CSS.highlights.get('nolt-find-current') ?? [])][0];
    const place = current === undefined ? -1 : all.filter((r) => r.compareBoundaryPoints(Range.START_TO_START, current) < 0).length;
    const inArea = all.every((r) => document.querySelector('[data-page-area]').contains(r.commonAncestorContainer));
    return { all: all.length, current: current?.toString() ?? null, place, inArea };
  });

const tests = [];
const test = (name, fn) => tests.push({ name, fn });

test('Ctrl+F on the help page finds a word three times, walks them with Return, Shift+Return and F3, wrapping; Escape gives the focus back', () =>
  withPage(openHelp(), async ({ page }) => {
    // The focus starts on a link of the page.
    const settings = page.locator('[data-page-area] li button', { hasText: 'settings' });
    await settings.focus();
    await page.keyboard.press('Control+f');
    const field = page.locator('[data-find-field]');
    await field.waitFor();
    assert.ok(await field.evaluate((e) => e === document.activeElement), 'the field has the focus');
    await page.keyboard.type('term');
    await waitForCount(page, '1 of 3');
    assert.deepEqual(await marks(page), { all: 3, current: 'Term', place: 0, inArea: true });

    const walk = [
      ['Enter', '2 of 3', 1],
      ['Enter', '3 of 3', 2],
      ['Enter', '1 of 3', 0],
      ['Shift+Enter', '3 of 3', 2],
      ['F3', '1 of 3', 0],
      ['Shift+F3', '3 of 3', 2],
      ['Shift+Enter', '2 of 3', 1],
    ];
    for (const [key, text, place] of walk) {
      await page.keyboard.press(key);
      await waitForCount(page, text);
      assert.equal((await marks(page)).place, place, key);
    }
    // The buttons step too.
    await page.getByRole('button', { name: 'Next match' }).click();
    await waitForCount(page, '3 of 3');
    await page.getByRole('button', { name: 'Previous match' }).click();
    await waitForCount(page, '2 of 3');
    await page.screenshot({ path: join(SHOTS, 'find-help.png') });

    await field.focus();
    await page.keyboard.press('Escape');
    await page.locator('[data-find-bar]').waitFor({ state: 'detached' });
    assert.ok(await settings.evaluate((e) => e === document.activeElement), 'the focus is back on the link');
    assert.deepEqual(await marks(page), { all: 0, current: null, place: -1, inArea: true }, 'no marks are left');

    // Opened again, it holds the last text and searches it again.
    await page.keyboard.press('F3');
    await waitForCount(page, '1 of 3');
    assert.equal(await field.inputValue(), 'term');
  }));

test('find: the case switch, no match, never the chrome, and an accessible bar', () =>
  withPage(openHelp(), async ({ page }) => {
    await page.keyboard.press('Control+f');
    await page.locator('[data-find-field]').waitFor();
    await page.keyboard.type('term');
    await waitForCount(page, '1 of 3');
    const toggle = page.getByRole('button', { name: 'Match case' });
    assert.equal(await toggle.getAttribute('aria-pressed'), 'false');
    await toggle.click();
    assert.equal(await toggle.getAttribute('aria-pressed'), 'true');
    await waitForCount(page, '1 of 1');
    assert.equal((await marks(page)).current, 'term');
    await page.keyboard.press('Enter');
    await waitForCount(page, '1 of 1');
    await toggle.click();
    await waitForCount(page, '1 of 3');

    // A word of the chrome as well: only the page area's are found.
    await page.locator('[data-find-field]').fill('vorn');
    const inArea = await page.evaluate(() => document.querySelector('[data-page-area]').textContent.toLowerCase().split('vorn').length - 1);
    const inWindow = await page.evaluate(() => document.body.textContent.toLowerCase().split('vorn').length - 1);
    assert.ok(inWindow > inArea, `the chrome says vorn too (${inWindow} > ${inArea})`);
    await waitForCount(page, `1 of ${inArea}`);
    assert.equal((await marks(page)).inArea, true);

    await page.locator('[data-find-field]').fill('no such word here');
    await waitForCount(page, 'No matches');
    assert.ok(await page.getByRole('button', { name: 'Next match' }).isDisabled());

    await page.addScriptTag({ path: AXE });
    const violations = await page.evaluate(async () => {
      const r = await window.axe.run(document.querySelector('[data-find-bar]'), { resultTypes: ['violations'] });
      return r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => v.id);
    });
    assert.deepEqual(violations, []);

    // Another page in the tab: the bar searches it afresh.
    await page.locator('[data-find-field]').fill('registry');
    const before = await count(page);
    await page.locator('[data-page-area] li button', { hasText: 'settings' }).click();
    await waitForStatus(page, 'builtin · settings');
    await page.waitForFunction((b) => {
      const text = document.querySelector('[data-find-count]')?.textContent;
      return text !== undefined && text !== b;
    }, before);
    const settingsCount = await page.evaluate(() => document.querySelector('[data-page-area]').textContent.toLowerCase().split('registry').length - 1);
    assert.equal(await count(page), settingsCount > 0 ? `1 of ${settingsCount}` : 'No matches');
  }));

await runSuite(tests, [site, registry]);
