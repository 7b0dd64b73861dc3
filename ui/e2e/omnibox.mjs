// Browser-mode tests of the address field's suggestions, of naming the realm
// a tab shows, and of the names and history in Settings. A stand-in shell
// keeps a names map in memory; every other command is refused, so the page
// takes its fallbacks against the sample registry.
//   node e2e/omnibox.mjs        (NOLT_E2E_ONLY=substring runs a subset)

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { buildUi, openWithNamesShell, runSuite, serveStatic, shellCalls, startRegistry, UI, waitForStatus } from './harness.mjs';

const OUT = join(UI, 'e2e-out', 'dist-omnibox');
const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

const registry = await startRegistry();
buildUi(OUT, registry.base);
const site = await serveStatic(OUT);

const open = (options) => openWithNamesShell(site.url, options);

const field = (page) => page.getByRole('combobox', { name: 'Address' });
const listbox = (page) => page.getByRole('listbox', { name: 'Suggestions' });

/** The options as "why text goes". */
const options = (page) =>
  listbox(page)
    .getByRole('option')
    .evaluateAll((els) => els.map((e) => [...e.querySelectorAll('span')].map((s) => s.textContent).join(' ')));
/** The field's text with the selected part in brackets. */
const fieldState = (page) =>
  field(page).evaluate((f) =>
    f.selectionStart === f.selectionEnd
      ? `${f.value.slice(0, f.selectionStart)}|${f.value.slice(f.selectionEnd)}`
      : `${f.value.slice(0, f.selectionStart)}[${f.value.slice(f.selectionStart, f.selectionEnd)}]${f.value.slice(f.selectionEnd)}`,
  );
const storedHistory = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('nolt.history') ?? '[]').map((v) => `${v.input} ${v.count}`));

async function typeInto(page, text) {
  await field(page).click();
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.keyboard.press('Control+a');
  await page.keyboard.type(text);
}

async function go(page, text, status) {
  await typeInto(page, text);
  await page.waitForTimeout(150);
  await page.keyboard.press('Enter');
  await waitForStatus(page, status);
}

/** Serious or critical axe findings inside `selector`. */
async function audit(page, selector) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: AXE });
  return page.evaluate(async (s) => {
    const r = await window.axe.run(document.querySelector(s), { resultTypes: ['violations'] });
    return r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  }, selector);
}

const tests = [];
const test = (name, fn) => tests.push({ name, fn });

const HISTORY = [
  { input: 'vorn://garage.vorn/?q=cheap%20tires', address: 'vorn://garage.vorn/?q=cheap%20tires' },
  { input: 'maps -> harbour', address: 'vorn://maps.vorn/?q=harbour' },
];

test('suggestions: Up, Down, Escape, Return and a click', async () => {
  const t = await open({ shell: { names: [['gar', 'vorn://garage.vorn/']] }, history: HISTORY });
  const p = t.page;
  try {
    await typeInto(p, 'ga');
    await listbox(p).waitFor();
    // Visited entries rank above the compute never visited; a prompt is shown as it was typed.
    assert.deepEqual(await options(p), ['your name gar vorn://garage.vorn/', 'visited 1× garage.vorn/?q=cheap tires', 'compute garage vorn://garage.vorn']);
    assert.equal(await field(p).getAttribute('aria-expanded'), 'true');
    assert.equal(await field(p).getAttribute('aria-activedescendant'), null);

    // Down selects and shows the choice in the field; Up past the first brings the typed text back.
    const cases = [
      ['ArrowDown', 'gar', 'omnibox-suggestion-0'],
      ['ArrowDown', 'vorn://garage.vorn/?q=cheap%20tires', 'omnibox-suggestion-1'],
      ['ArrowUp', 'gar', 'omnibox-suggestion-0'],
      ['ArrowUp', 'ga', null],
      ['ArrowUp', 'garage', 'omnibox-suggestion-2'],
    ];
    for (const [key, value, active] of cases) {
      await p.keyboard.press(key);
      assert.equal(await field(p).inputValue(), value, key);
      assert.equal(await field(p).getAttribute('aria-activedescendant'), active, key);
      if (active) assert.equal(await p.locator(`#${active}`).getAttribute('aria-selected'), 'true');
    }
    // Escape closes the list and restores what was typed.
    await p.keyboard.press('Escape');
    await listbox(p).waitFor({ state: 'detached' });
    assert.equal(await field(p).inputValue(), 'ga');
    assert.equal(await field(p).getAttribute('aria-expanded'), 'false');

    // Return opens the selected entry; Down opens the closed list again.
    await p.keyboard.press('ArrowDown');
    await p.keyboard.press('ArrowDown');
    await p.keyboard.press('Enter');
    await waitForStatus(p, 'term · garage · prompt');
    await p.waitForFunction(() => document.querySelector('input[aria-label="Address"]').value === 'garage.vorn/?q=cheap%20tires');

    // A click opens an entry too.
    await typeInto(p, 'map');
    await listbox(p)
      .getByRole('option', { name: /maps -> harbour/ })
      .click();
    await waitForStatus(p, 'term · maps · prompt');

    // With nothing selected, Return submits the typed text as it always did:
    // "gar" is not "garage", whatever the list offers.
    await typeInto(p, 'gar');
    await listbox(p).waitFor();
    await p.keyboard.press('Enter');
    await waitForStatus(p, 'local · gar');
  } finally {
    await t.done();
  }
});

test('suggestions: at most eight, visits kept across runs, no command per key, axe clean', async () => {
  const computes = Array.from({ length: 40 }, (_, i) => ({ term: `shop${i}`, handler: 'prompt', description: null, source: 'nolt', origin: null }));
  const terms = [{ term: 'nolt', handler: 'nolt', description: 'Search the public nolt registry', source: 'builtin', origin: null }, ...computes];
  const t = await open({ shell: { terms } });
  const p = t.page;
  try {
    // The wallet's code arrives after the first paint and reads its file; that is start-up, not typing.
    await p.waitForFunction(() => ['light_wallet_load', 'light_wallet_info'].every((name) => window.__shellCalls.some((c) => c.command === name)));
    const before = await p.evaluate(() => window.__shellCalls.length);
    await typeInto(p, 'sh');
    await listbox(p).waitFor();
    assert.equal((await options(p)).length, 8);
    await p.keyboard.type('op1');
    await p.waitForTimeout(150);
    // The names are read once, when the field takes the focus; the term list was read at start.
    const asked = await p.evaluate((n) => window.__shellCalls.slice(n).map((c) => c.command), before);
    assert.deepEqual(asked, ['list_names']);
    assert.deepEqual(await options(p), ['compute shop1 vorn://shop1.vorn', ...Array.from({ length: 7 }, (_, i) => `compute shop1${i} vorn://shop1${i}.vorn`)]);

    for (const f of await audit(p, 'form[role="search"]')) assert.fail(`with the list open: ${f}`);
    await p.keyboard.press('ArrowDown');
    for (const f of await audit(p, 'form[role="search"]')) assert.fail(`with an option selected: ${f}`);
    await p.keyboard.press('Escape');

    // Visits are stored, newest first, and offered again after a reload.
    await go(p, 'registry', 'builtin · registry');
    await go(p, 'nolt -> tires', 'term · nolt · nolt');
    const stored = await p.evaluate(() => JSON.parse(localStorage.getItem('nolt.history')).map((v) => v.input));
    assert.deepEqual(stored, ['vorn://nolt.vorn/?q=tires', 'registry']);
    await p.reload();
    await waitForStatus(p, 'builtin · home');
    await typeInto(p, 'tir');
    await listbox(p).waitFor();
    assert.deepEqual(await options(p), ['visited 1× nolt.vorn/?q=tires']);
    await p.keyboard.press('Escape');

    // "Clear history" in Settings empties it, once confirmed.
    await go(p, 'settings', 'builtin · settings');
    await p.getByRole('button', { name: 'Clear history' }).click();
    await p.getByRole('button', { name: 'Clear all' }).click();
    assert.equal(await p.evaluate(() => localStorage.getItem('nolt.history')), null);
    assert.equal(await p.locator('[data-history-count]').textContent(), 'empty');
    await typeInto(p, 'tir');
    await p.waitForTimeout(150);
    assert.equal(await listbox(p).count(), 0);
  } finally {
    await t.done();
  }
});

test('the omnibox learns: counted visits, inline completion, Tab, Shift+Delete, a second Escape', async () => {
  const t = await open();
  const p = t.page;
  try {
    await go(p, 'garage', 'term · garage · prompt?');
    await go(p, 'vorn:garage', 'term · garage · prompt?');
    await go(p, 'help', 'builtin · help');
    // Not found is not kept; one place typed two ways is one entry, visited twice.
    await go(p, 'zzqx', 'not found · zzqx');
    assert.deepEqual(await storedHistory(p), ['help 1', 'vorn:garage 2']);

    // The top match is completed after the caret, the completed part selected.
    await typeInto(p, 'ga');
    await listbox(p).waitFor();
    assert.equal(await fieldState(p), 'ga[rage]');
    assert.equal(await field(p).getAttribute('aria-autocomplete'), 'both');
    assert.equal((await options(p))[0], 'visited 2× garage vorn://garage.vorn');
    assert.equal(await listbox(p).getByRole('option').first().locator('strong').textContent(), 'ga');
    // Tab takes it; Return then opens it.
    await p.keyboard.press('Tab');
    assert.equal(await fieldState(p), 'garage|');
    assert.equal(await p.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Address');
    await p.keyboard.press('Enter');
    await waitForStatus(p, 'term · garage · prompt?');
    assert.deepEqual(await storedHistory(p), ['garage 3', 'help 1']);

    // Shift+Delete removes the selected entry from the history and the list.
    await typeInto(p, 'hel');
    await listbox(p).waitFor();
    assert.equal(await fieldState(p), 'hel[p]');
    await p.keyboard.press('ArrowDown');
    assert.equal((await options(p))[0], 'visited 1× help vorn://help.vorn');
    await p.keyboard.press('Shift+Delete');
    await p.waitForFunction(() => document.querySelector('[role="option"] [data-why]')?.textContent === 'page');
    assert.deepEqual(await storedHistory(p), ['garage 3']);

    // The first Escape closes the list and drops the completion; the second brings back the address.
    await typeInto(p, 'ga');
    assert.equal(await fieldState(p), 'ga[rage]');
    await p.keyboard.press('Escape');
    await listbox(p).waitFor({ state: 'detached' });
    assert.equal(await fieldState(p), 'ga|');
    await p.keyboard.press('Escape');
    await p.waitForFunction(() => document.querySelector('input[aria-label="Address"]').value === 'garage.vorn');
    assert.equal(await fieldState(p), '[garage.vorn]');
    assert.equal(await p.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Address');
  } finally {
    await t.done();
  }
});

test('the suggestion list at 720 px on a realm page: opaque, readable width, its own text first, a visible selection', async () => {
  const longOrigin = 'vorn://a-rather-long-origin-for-a-local-name-that-would-crowd-the-row.vorn/';
  for (const theme of ['dark', 'light']) {
    const t = await open({
      theme,
      viewport: { width: 720, height: 480 },
      shell: {
        names: [
          ['xmas', longOrigin],
          ['xmas-lights', longOrigin],
        ],
      },
    });
    const p = t.page;
    try {
      await go(p, 'garage', 'term · garage · prompt?');
      // The naming control is a tag at this width, named for assistive technology; the address field keeps the room.
      const naming = await p.getByRole('button', { name: 'Name this realm…', exact: true }).boundingBox();
      const field = await p.locator('form[role="search"]').boundingBox();
      assert.ok(naming.width <= 34, `${theme}: the naming control is ${naming.width} px wide`);
      assert.ok(field.width >= 260, `${theme}: the address field is ${field.width} px wide`);
      await typeInto(p, 'xma');
      await listbox(p).waitFor();
      await p.keyboard.press('ArrowDown');
      const m = await listbox(p).evaluate((ul) => {
        const paint = (...colours) => {
          const c = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
          for (const colour of colours) {
            c.fillStyle = colour;
            c.fillRect(0, 0, 1, 1);
          }
          return [...c.getImageData(0, 0, 1, 1).data.slice(0, 3)];
        };
        const lum = (rgb) => rgb.map((v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4)).reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
        const ratio = (a, b) => {
          const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
          return (hi + 0.05) / (lo + 0.05);
        };
        const style = getComputedStyle(ul);
        // What the list paints: its colour, then its image (the chrome tone as a flat gradient).
        const tone = style.backgroundImage.match(/rgba?\([^)]*\)/)?.[0] ?? 'transparent';
        const list = paint('#ff00ff', style.backgroundColor, tone);
        const row = ul.querySelector('[aria-selected="true"]');
        const text = ul.querySelector('[data-text]');
        const box = ul.getBoundingClientRect();
        return {
          opaque: String(list) === String(paint('#00ff00', style.backgroundColor, tone)),
          selection: ratio(paint('#ff00ff', style.backgroundColor, tone, getComputedStyle(row).backgroundColor), list),
          width: box.width,
          inside: box.left >= 0 && box.right <= document.documentElement.clientWidth,
          textCut: text.scrollWidth > text.clientWidth,
          text: text.textContent,
        };
      });
      assert.ok(m.opaque, `${theme}: the list lets what is behind it show through`);
      assert.ok(m.selection >= 3, `${theme}: selection contrast ${m.selection.toFixed(2)}`);
      assert.ok(m.width >= 440, `${theme}: list ${m.width} px wide`);
      assert.ok(m.inside, `${theme}: the list leaves the window`);
      assert.equal(m.text, 'xmas');
      assert.equal(m.textCut, false, `${theme}: the main text is cut`);
    } finally {
      await t.done();
    }
  }
});

test('Settings lists the history to search and remove; prompts can be kept out', async () => {
  const t = await open({
    history: [
      { input: 'nolt -> my test results', address: 'vorn://nolt.vorn/?q=my%20test%20results', count: 2, last: Date.now() },
      { input: 'maps', address: 'vorn://maps.vorn/' },
    ],
  });
  const p = t.page;
  const rows = () => p.locator('ul[aria-label="History"] li').evaluateAll((els) => els.map((e) => e.querySelector('p').textContent));
  try {
    await go(p, 'settings', 'builtin · settings');
    await p.locator('ul[aria-label="History"]').waitFor();
    assert.deepEqual(await rows(), ['settings', 'nolt -> my test results', 'maps']);
    await p.getByRole('searchbox', { name: 'Search history' }).fill('results');
    assert.deepEqual(await rows(), ['nolt -> my test results']);
    await p.getByRole('button', { name: 'Remove nolt -> my test results' }).click();
    assert.equal(await p.locator('[data-history-none]').count(), 1);
    await p.getByRole('searchbox', { name: 'Search history' }).fill('');
    assert.deepEqual(await rows(), ['settings', 'maps']);

    // Prompts kept out: a prompt is not recorded, an address still is.
    await p.getByRole('checkbox', { name: /Keep prompts out of history/ }).check();
    await go(p, 'nolt -> cheap gpu', 'term · nolt · nolt');
    await go(p, 'registry', 'builtin · registry');
    assert.deepEqual(await storedHistory(p), ['registry 1', 'settings 1', 'maps 1']);

    // Clearing asks first.
    await go(p, 'settings', 'builtin · settings');
    await p.getByRole('button', { name: 'Clear history' }).click();
    await p.getByRole('button', { name: 'Cancel' }).click();
    assert.deepEqual(await storedHistory(p), ['settings 2', 'registry 1', 'maps 1']);
    await p.getByRole('button', { name: 'Clear history' }).click();
    await p.getByRole('button', { name: 'Clear all' }).click();
    assert.equal(await p.evaluate(() => localStorage.getItem('nolt.history')), null);
    assert.equal(await p.locator('[data-history-count]').textContent(), 'empty');
    for (const f of await audit(p, '[data-page-area]')) assert.fail(f);
  } finally {
    await t.done();
  }
});

test('"Name this realm…" names the realm a tab shows and says which one wins', async () => {
  const t = await open();
  const p = t.page;
  const action = p.getByRole('button', { name: 'Name this realm…' });
  const dialog = p.getByRole('dialog', { name: 'Name this realm' });
  const label = dialog.getByRole('textbox', { name: 'Label' });
  try {
    assert.equal(await action.count(), 0, 'not on a built-in page');
    await go(p, 'weather', 'term · weather · prompt?');
    await action.click();
    assert.equal(await label.inputValue(), 'weather');
    await p.waitForFunction(() => document.querySelector('[data-name-outcome]')?.textContent === 'Typing weather opens the registry term weather now.');
    for (const f of await audit(p, '[role="dialog"]')) assert.fail(`with the dialog open: ${f}`);

    // A label a built-in page answers to can never open the name: it is refused before saving.
    await label.fill('help');
    assert.equal(await dialog.locator('[data-name-notice]').textContent(), '“help” always opens the built-in help page, so a name of yours would never answer to it.');
    assert.ok(await dialog.getByRole('button', { name: 'Save' }).isDisabled());

    // An error is shown as it comes and the typed label stays; a blank label is not offered.
    await label.fill('   ');
    assert.ok(await dialog.getByRole('button', { name: 'Save' }).isDisabled());
    await p.evaluate(() => (window.__failNames = 'names.toml: Permission denied'));
    await label.fill('car');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await p.waitForFunction(() => document.querySelector('[role="alert"]')?.textContent === 'names.toml: Permission denied');
    assert.equal(await label.inputValue(), 'car');
    await p.evaluate(() => (window.__failNames = null));
    await dialog.getByRole('button', { name: 'Save' }).click();
    await dialog.locator('[data-name-verdict]').waitFor();
    assert.equal(await dialog.locator('[data-name-verdict]').textContent(), 'Typing car opens your name.');
    assert.deepEqual(await shellCalls(p, 'set_name'), [
      { label: 'car', origin: 'vorn://weather.vorn/' },
      { label: 'car', origin: 'vorn://weather.vorn/' },
    ]);
    // Escape closes the dialog; the new name is typed like any address.
    await p.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await go(p, 'car', 'local · car');
    // A local name can be named again: the new one points where it points.
    await action.click();
    await label.fill('auto');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await dialog.locator('[data-name-verdict]').waitFor();
    assert.deepEqual((await shellCalls(p, 'set_name')).at(-1), { label: 'auto', origin: 'vorn://weather.vorn/' });
  } finally {
    await t.done();
  }
});

test('Settings lists your names to edit and remove', async () => {
  const t = await open({
    shell: {
      names: [
        ['car', 'vorn://garage.vorn/'],
        ['lab', 'node-7'],
      ],
    },
  });
  const p = t.page;
  const rows = () => p.locator('ul[aria-label="Your names"] li').evaluateAll((els) => els.map((e) => e.textContent));
  try {
    await go(p, 'settings', 'builtin · settings');
    await p.locator('ul[aria-label="Your names"]').waitFor();
    assert.deepEqual(await rows(), ['carvorn://garage.vorn/EditRemove', 'labnode-7EditRemove']);

    await p.getByRole('button', { name: 'Edit lab' }).click();
    await p.getByRole('textbox', { name: 'lab' }).fill('vorn://maps.vorn/');
    await p.locator('ul[aria-label="Your names"]').getByRole('button', { name: 'Save' }).click();
    await p.waitForFunction(() => document.querySelector('[data-name="lab"]')?.textContent.includes('vorn://maps.vorn/'));

    // A failing removal keeps the list and says why.
    await p.evaluate(() => (window.__failNames = 'names.toml could not be read; left as it is'));
    await p.getByRole('button', { name: 'Remove car' }).click();
    assert.equal(await p.getByRole('alert').textContent(), 'names.toml could not be read; left as it is');
    assert.deepEqual(await rows(), ['carvorn://garage.vorn/EditRemove', 'labvorn://maps.vorn/EditRemove']);
    await p.evaluate(() => (window.__failNames = null));
    await p.getByRole('button', { name: 'Remove car' }).click();
    await p.waitForFunction(() => document.querySelectorAll('ul[aria-label="Your names"] li').length === 1);
    assert.equal(await p.getByRole('alert').count(), 0);
    assert.deepEqual(await shellCalls(p, 'remove_name'), [{ label: 'car' }, { label: 'car' }]);
    await p.getByRole('button', { name: 'Remove lab' }).click();
    await p.locator('[data-no-names]').waitFor();
    for (const f of await audit(p, '[data-page-area]')) assert.fail(f);
  } finally {
    await t.done();
  }
});

test('the walk of the window: a place visited often above www, Right takes the completion, one row per place, nothing that led nowhere, forgotten rows and kept-out prompts stay out', async () => {
  const t = await open();
  const p = t.page;
  const rows = () =>
    listbox(p)
      .getByRole('option')
      .evaluateAll((els) => els.map((e) => `${e.querySelector('[data-why]').textContent} ${e.querySelector('[data-text]').textContent}`));
  const noList = async (typed) => {
    await typeInto(p, typed);
    await p.waitForTimeout(150);
    assert.equal(await listbox(p).count(), 0, `a list for ${typed}: ${await rows()}`);
    await p.keyboard.press('Escape');
  };
  try {
    // Each visit reaches another page than the one before, so each arrival shows.
    const visits = [
      ['weather', 'term · weather · prompt?'],
      ['maps', 'term · maps · prompt?'],
      ['weather', 'term · weather · prompt?'],
      ['vorn:maps', 'term · maps · prompt?'],
      ['weather', 'term · weather · prompt?'],
      ['zzqx', 'not found · zzqx'],
    ];
    for (const [text, status] of visits) await go(p, text, status);

    // Visited three times, weather comes before the built-in www; Right takes its completion.
    await typeInto(p, 'w');
    await listbox(p).waitFor();
    const list = await rows();
    assert.equal(list[0], 'visited 3× weather');
    assert.ok(list.indexOf('page www') > 0, `www after weather: ${list}`);
    assert.equal(await fieldState(p), 'w[eather]');
    await p.keyboard.press('ArrowRight');
    assert.equal(await fieldState(p), 'weather|');
    // Taken, it counts as typed: the list is made for all of it.
    assert.equal(await listbox(p).getByRole('option').first().locator('strong').textContent(), 'weather');
    await p.keyboard.press('Enter');
    await waitForStatus(p, 'term · weather · prompt?');

    // "maps" and "vorn:maps" are one row, however it is typed; what was not found is not offered.
    for (const typed of ['ma', 'vorn:ma']) {
      await typeInto(p, typed);
      await listbox(p).waitFor();
      assert.deepEqual(
        (await rows()).filter((row) => / (vorn:)?maps$/.test(row)),
        ['visited 2× maps'],
        typed,
      );
      await p.keyboard.press('Escape');
    }
    await noList('zzq');

    // Shift+Delete forgets the highlighted row, and it stays gone when the list opens again.
    await go(p, 'garage -> cheap tires', 'term · garage · prompt');
    await go(p, 'maps -> cheap ferries', 'term · maps · prompt');
    await typeInto(p, 'chea');
    await listbox(p).waitFor();
    assert.equal((await rows()).length, 2);
    await p.keyboard.press('ArrowDown');
    const forgotten = (await rows())[0];
    await p.keyboard.press('Shift+Delete');
    await p.waitForFunction(() => document.querySelectorAll('[role="option"]').length === 1);
    const kept = (await rows())[0];
    assert.notEqual(kept, forgotten);
    await p.keyboard.press('Escape');
    await p.keyboard.press('Escape');
    await typeInto(p, 'chea');
    await listbox(p).waitFor();
    assert.deepEqual(await rows(), [kept]);
    await p.keyboard.press('Escape');

    // With prompts kept out, a prompt typed afterwards is not offered.
    await go(p, 'settings', 'builtin · settings');
    await p.getByRole('checkbox', { name: /Keep prompts out of history/ }).check();
    await go(p, 'garage -> cheap gpus', 'term · garage · prompt');
    await noList('gpu');
  } finally {
    await t.done();
  }
});

await runSuite(tests, [site, registry]);
