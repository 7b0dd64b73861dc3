// Browser-mode tests of naming realms: the "Name this realm…" dialog (what it
// refuses before saving, what it says before replacing, where the keyboard
// goes, its surface) and "Your names" in Settings (long labels, undo, a map of
// ten thousand names). A stand-in shell keeps the names map in memory; every
// other command is refused, so the page takes its fallbacks against the
// sample registry.
//   node e2e/names.mjs          (NOLT_E2E_ONLY=substring runs a subset)

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { buildUi, openWithNamesShell, runSuite, serveStatic, shellCalls, startRegistry, UI, waitForStatus } from './harness.mjs';

const OUT = join(UI, 'e2e-out', 'dist-names');

const registry = await startRegistry();
buildUi(OUT, registry.base);
const site = await serveStatic(OUT);

const open = ({ names = [], ...options } = {}) => openWithNamesShell(site.url, { shell: { names }, ...options });

const tests = [];
const test = (name, fn) => tests.push({ name, fn });

const field = (page) => page.getByRole('combobox', { name: 'Address' });

async function go(page, text, status) {
  await field(page).click();
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.keyboard.press('Control+a');
  await page.keyboard.type(text);
  await page.waitForTimeout(150);
  await page.keyboard.press('Enter');
  await waitForStatus(page, status);
}

async function withOpen(options, body) {
  const t = await open(options);
  try {
    await body(t.page);
  } finally {
    await t.done();
  }
}

const dialogOf = (page) => page.getByRole('dialog', { name: 'Name this realm' });
const nameButton = (page) => page.getByRole('button', { name: 'Name this realm…' });
const focusedName = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    return el?.id || el?.getAttribute('aria-label') || el?.textContent || null;
  });

/** The alpha of an element's background colour, 0 to 1, resolved by the engine. */
const backgroundAlpha = (locator) =>
  locator.evaluate((el) => {
    const c = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
    c.clearRect(0, 0, 1, 1);
    c.fillStyle = getComputedStyle(el).backgroundColor;
    c.fillRect(0, 0, 1, 1);
    return c.getImageData(0, 0, 1, 1).data[3] / 255;
  });

test('the naming dialog has an opaque surface in both themes', async () => {
  for (const theme of ['dark', 'light']) {
    await withOpen({ theme }, async (p) => {
      await go(p, 'weather', 'term · weather · prompt?');
      await nameButton(p).click();
      // Opaque without the engine's blur: its own colour hides the page.
      assert.equal(await backgroundAlpha(dialogOf(p)), 1, `${theme}: the dialog's background`);
    });
  }
});

test('the naming dialog refuses, before saving, a label that can never open', () =>
  withOpen({}, async (p) => {
    await go(p, 'weather', 'term · weather · prompt?');
    await nameButton(p).click();
    const dialog = dialogOf(p);
    const label = dialog.getByRole('textbox', { name: 'Label' });
    const save = dialog.getByRole('button', { name: 'Save' });
    const notice = dialog.locator('[data-name-notice]');
    for (const [typed, said] of [
      ['my.weather', '“my.weather” can never be opened by typing it: a realm name is one word, without dots.'],
      ['سوق', '“سوق” can never be opened by typing it: a realm name uses only the letters a–z, digits and “-”.'],
      ['🚗car', '“🚗car” can never be opened by typing it: a realm name uses only the letters a–z, digits and “-”.'],
      ['help', '“help” always opens the built-in help page, so a name of yours would never answer to it.'],
      ['nolt', '“nolt” always opens the built-in registry search, so a name of yours would never answer to it.'],
    ]) {
      await label.fill(typed);
      assert.equal(await notice.textContent(), said, typed);
      assert.equal(await label.getAttribute('aria-invalid'), 'true', typed);
      assert.ok(await save.isDisabled(), `${typed}: Save is not offered`);
      // Return in the field does not save either.
      await label.press('Enter');
    }
    await label.fill('  ');
    assert.ok(await save.isDisabled(), 'nothing typed: nothing to save');
    await label.fill('wx');
    assert.equal(await notice.textContent(), '');
    assert.ok(await save.isEnabled());
    assert.deepEqual(await shellCalls(p, 'set_name'), []);
    await save.click();
    await dialog.locator('[data-name-saved]').waitFor();
    assert.deepEqual(await shellCalls(p, 'set_name'), [{ label: 'wx', origin: 'vorn://weather.vorn/' }]);
  }));

test('the naming dialog says where a label points before replacing it', () =>
  withOpen({ names: [['car', 'vorn://garage.vorn/']] }, async (p) => {
    await go(p, 'weather', 'term · weather · prompt?');
    await nameButton(p).click();
    const dialog = dialogOf(p);
    const label = dialog.getByRole('textbox', { name: 'Label' });
    await label.fill('car');
    await p.waitForFunction(() => document.querySelector('[data-name-notice]')?.textContent === '“car” points to vorn://garage.vorn/ now; saving replaces it.');
    assert.equal(await dialog.getByRole('button', { name: 'Save' }).count(), 0, 'the button says it replaces');
    await dialog.getByRole('button', { name: 'Replace' }).click();
    await dialog.locator('[data-name-saved]').waitFor();
    assert.deepEqual(await shellCalls(p, 'set_name'), [{ label: 'car', origin: 'vorn://weather.vorn/' }]);
    await dialog.getByRole('button', { name: 'Done' }).click();
    // Named again, the same label already points here: nothing to save.
    await nameButton(p).click();
    await label.fill('CAR');
    await p.waitForFunction(() => document.querySelector('[data-name-notice]')?.textContent === '“car” already points here.');
    assert.ok(await dialog.getByRole('button', { name: 'Save' }).isDisabled());
  }));

test('the keyboard stays in the naming dialog, goes on to Done after saving and back to the opener', () =>
  withOpen({}, async (p) => {
    await go(p, 'weather', 'term · weather · prompt?');
    await nameButton(p).focus();
    await p.keyboard.press('Enter');
    const dialog = dialogOf(p);
    await p.waitForFunction(() => document.activeElement?.id === 'name-realm-label');
    // Tab and Shift+Tab go round the dialog's controls and never leave it.
    const forward = [];
    for (let i = 0; i < 4; i++) {
      await p.keyboard.press('Tab');
      forward.push(await focusedName(p));
    }
    assert.deepEqual(forward, ['Cancel', 'Save', 'name-realm-label', 'Cancel']);
    assert.equal(await p.evaluate(() => document.activeElement?.closest('[role="dialog"]') !== null), true);
    await p.keyboard.press('Shift+Tab');
    assert.equal(await focusedName(p), 'name-realm-label');
    await p.keyboard.press('Shift+Tab');
    assert.equal(await focusedName(p), 'Save');

    // Escape closes it, and the focus is back on the button that opened it.
    await p.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await focusedName(p), 'Name this realm…');

    // After saving, the focus is on Done; Done hands it back to the opener.
    await p.keyboard.press('Enter');
    await p.waitForFunction(() => document.activeElement?.id === 'name-realm-label');
    await p.keyboard.press('Control+a');
    await p.keyboard.type('wx');
    await p.keyboard.press('Enter');
    await dialog.locator('[data-name-saved]').waitFor();
    await p.waitForFunction(() => document.activeElement?.textContent === 'Done');
    await p.keyboard.press('Tab');
    assert.equal(await focusedName(p), 'Done', 'Done is the only control left, and Tab stays on it');
    await p.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await focusedName(p), 'Name this realm…');
  }));

const LONG_LABEL = 'l'.repeat(120);
const LONG_ORIGIN = `vorn://${'o'.repeat(60)}.vorn/${'p'.repeat(150)}`;

test('a 120-character name keeps Your names inside the page, its buttons in view and its whole text at hand', async () => {
  for (const viewport of [
    { width: 1180, height: 780 },
    { width: 720, height: 480 },
  ]) {
    await withOpen(
      {
        names: [
          [LONG_LABEL, LONG_ORIGIN],
          ['car', 'vorn://garage.vorn/'],
        ],
        viewport,
      },
      async (p) => {
        await go(p, 'settings', 'builtin · settings');
        const row = p.locator(`[data-name="${LONG_LABEL}"]`);
        await row.waitFor();
        const layout = await row.evaluate((li) => {
          const area = li.closest('[data-page-area]');
          const box = li.closest('section').getBoundingClientRect();
          const inside = (el) => {
            const r = el.getBoundingClientRect();
            return r.left >= box.left && r.right <= box.right;
          };
          return {
            sideways: area.scrollWidth - area.clientWidth,
            row: inside(li),
            buttons: [...li.querySelectorAll('button')].map((b) => [b.textContent, inside(b)]),
          };
        });
        const where = `${viewport.width} px`;
        assert.equal(layout.sideways, 0, `${where}: the page scrolls sideways`);
        assert.ok(layout.row, `${where}: the row overflows its box`);
        assert.deepEqual(layout.buttons, [
          ['Edit', true],
          ['Remove', true],
        ]);
        // The label wraps in full; the origin is cut, its whole text in the tooltip.
        assert.equal(await row.locator('p').first().getAttribute('title'), LONG_LABEL);
        assert.equal(await row.locator('p').nth(1).getAttribute('title'), LONG_ORIGIN);
        assert.ok(await row.getByRole('button', { name: `Remove ${LONG_LABEL}` }).isVisible());
      },
    );
  }
});

test('a removed name comes back whole with Undo', () =>
  withOpen(
    {
      names: [
        ['car', 'vorn://garage.vorn/'],
        ['lab', 'node-7'],
      ],
    },
    async (p) => {
      await go(p, 'settings', 'builtin · settings');
      const rows = () => p.locator('ul[aria-label="Your names"] li').evaluateAll((els) => els.map((e) => e.dataset.name));
      await p.locator('ul[aria-label="Your names"]').waitFor();
      await p.getByRole('button', { name: 'Remove car' }).click();
      const notice = p.locator('[data-name-removed]');
      await notice.waitFor();
      assert.equal(await notice.getByRole('status').textContent(), 'Removed car → vorn://garage.vorn/.');
      assert.deepEqual(await rows(), ['lab']);
      // The removed row's button is gone: the focus waits on Undo.
      assert.equal(await p.evaluate(() => document.activeElement?.textContent), 'Undo');
      await p.keyboard.press('Enter');
      await notice.waitFor({ state: 'detached' });
      assert.deepEqual(await rows(), ['car', 'lab']);
      assert.deepEqual(await shellCalls(p, 'set_name'), [{ label: 'car', origin: 'vorn://garage.vorn/' }]);
      assert.equal(await p.locator('[data-name="car"]').textContent(), 'carvorn://garage.vorn/EditRemove');
    },
  ));

test('ten thousand names are drawn a page at a time, found by a filter', () =>
  withOpen({ names: Array.from({ length: 10_008 }, (_, i) => [`name${String(i).padStart(5, '0')}`, `vorn://r${i}.vorn/`]) }, async (p) => {
    await go(p, 'settings', 'builtin · settings');
    const list = p.locator('ul[aria-label="Your names"]');
    await list.waitFor();
    const drawn = () => list.locator('li').evaluateAll((els) => els.map((e) => e.dataset.name));
    const range = p.locator('[data-names-range]');
    assert.equal((await drawn()).length, 50);
    assert.equal(await range.textContent(), '1–50 of 10008');
    const pages = p.getByRole('navigation', { name: 'Pages of your names' });
    await pages.getByRole('button', { name: 'Next' }).click();
    assert.equal(await range.textContent(), '51–100 of 10008');
    assert.equal((await drawn())[0], 'name00050');
    await p.getByRole('searchbox', { name: 'Find a name' }).fill('r10007.');
    assert.deepEqual(await drawn(), ['name10007']);
    assert.equal(await range.textContent(), '1 of 1 matching, 10008 in all');
    assert.ok(await pages.getByRole('button', { name: 'Next' }).isDisabled());
  }));

await runSuite(tests, [site, registry]);
