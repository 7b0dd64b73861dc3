// The address field that learns, walked in the real window with real keys:
// places visited often rank first, above a built-in alias; each row says why
// it is there, the typed part in bold; one row per place, nothing that led
// nowhere; the top place is completed inline, Right or Tab takes it, Return
// opens it, a second Escape brings back the tab's address; Shift+Delete
// forgets a row for good; a list that closes leaves nothing of itself on
// screen. The steps build on each other, in one window.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { until } from "./webdriver.mjs";
import { field, listbox, openWindow, pause, press, statusIs, type } from "./omnibox.mjs";

let w;
before(async () => {
  w = await openWindow("omnibox");
});
after(() => w?.close());

test("a list that closes as the typing goes on leaves nothing of itself on screen", async () => {
  // On the home page, first: what is drawn under the list there (its
  // lattice and glow) is what it left behind. A grid under the field, over
  // where the list and its shadow are drawn, clear of the field's own ring.
  const box = await w.session.execute(`const r = ${field}.getBoundingClientRect(); return { left: r.left, right: r.right, bottom: r.bottom };`);
  const points = [];
  for (let x = box.left + 8; x < box.right - 8; x += 16) {
    for (let dy = 8; dy <= 120; dy += 2) points.push([Math.round(x), Math.round(box.bottom + dy)]);
  }
  const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
  // The screen as it is once it shows what `wanted` asks, or after a second.
  const settled = async (wanted) => {
    let now = await w.onScreen(points);
    for (let i = 0; i < 20 && !wanted(now); i++) {
      await pause(50);
      now = await w.onScreen(points);
    }
    return now;
  };
  const before = await w.onScreen(points);
  await w.typeAddress("a");
  await w.rowsFor("a");
  assert.ok(!same(await settled((now) => !same(now, before)), before), "the list is drawn over the page");
  type("tlas");
  assert.ok(await w.noListFor("atlas"), JSON.stringify(await w.rows()));
  // The page is drawn again where the list was, on screen too.
  const now = await settled((now) => same(now, before));
  const left = points.filter((_, i) => now[i] !== before[i]);
  assert.equal(left.length, 0, `points still showing the closed list, among them ${JSON.stringify(left.slice(0, 5))}`);
  await w.leaveField();
});

test("places visited often rank first; each row says why, the typed part in bold", async () => {
  // Consecutive visits reach different pages, so each one's arrival shows in the status line.
  const visits = [
    ["weather", "term · weather · prompt?"],
    ["maps", "term · maps · prompt?"],
    ["weather", "term · weather · prompt?"],
    ["vorn:maps", "term · maps · prompt?"],
    ["weather", "term · weather · prompt?"],
  ];
  for (const [text, status] of visits) await w.go(text, status);

  await w.typeAddress("w");
  const list = await w.rowsFor("w");
  // The realm visited three times comes before the built-in alias it shares a first letter with.
  assert.deepEqual(list[0], { why: "visited 3×", text: "weather", bold: "w", goes: "vorn://weather.vorn", selected: false });
  const www = list.findIndex((row) => row.text === "www");
  assert.ok(www > 0, `www is listed after weather: ${JSON.stringify(list)}`);
  assert.deepEqual(list[www], { why: "page", text: "www", bold: "w", goes: "vorn://www.vorn", selected: false });
  await w.leaveField();

  // "maps" and "vorn:maps" reached one place: one row, with both visits, however it is typed.
  for (const typed of ["ma", "vorn:ma"]) {
    await w.typeAddress(typed);
    const maps = (await w.rowsFor(typed)).filter((row) => /^(vorn:)?maps$/.test(row.text) || row.goes === "vorn://maps.vorn");
    assert.deepEqual(
      maps.map((row) => `${row.why} ${row.text}`),
      ["visited 2× maps"],
      typed,
    );
    await w.leaveField();
  }
});

test("an address that was not found is not suggested", async () => {
  await w.go("zzqx", "not found · zzqx");
  await w.typeAddress("zzq");
  assert.ok(await w.noListFor("zzq"), JSON.stringify(await w.rows()));
  await w.leaveField();
});

test("the top place is completed inline: Right or Tab takes it, Return opens it, a second Escape brings back the address", async () => {
  // Right at the end of the selected completion takes it.
  await w.typeAddress("w");
  await until(w.session, `return ${field}.value === "weather"`, "weather completed");
  assert.equal(await w.fieldState(), "w[eather]");
  press("Right");
  await until(w.session, `return ${field}.selectionStart === 7`, "the caret after weather");
  assert.equal(await w.fieldState(), "weather|");
  // Taken, it counts as typed: the list is made for all of it.
  await until(w.session, `return ${listbox}?.querySelector("[data-text] strong")?.textContent === "weather"`, "the list for weather");
  press("Return");
  await until(w.session, statusIs("term · weather · prompt?"), "weather opened from its completion");

  // So does Tab, which leaves the focus in the field.
  await w.typeAddress("ma");
  await until(w.session, `return ${field}.value === "maps"`, "maps completed");
  assert.equal(await w.fieldState(), "ma[ps]");
  press("Tab");
  await until(w.session, `return ${field}.selectionStart === 4`, "the caret after maps");
  assert.equal(await w.fieldState(), "maps|");
  await w.focusIs("combobox: Address");
  press("Return");
  await until(w.session, statusIs("term · maps · prompt?"), "maps opened from its completion");

  // The completed visit counted; the first Escape closes the list and drops
  // the completion, the second brings back the tab's address, all selected.
  await w.typeAddress("we");
  assert.equal((await w.rowsFor("we"))[0].why, "visited 4×");
  assert.equal(await w.fieldState(), "we[ather]");
  press("Escape");
  await until(w.session, `return ${listbox} === null`, "the list closed");
  assert.equal(await w.fieldState(), "we|");
  press("Escape");
  await until(w.session, `return ${field}.value === "maps.vorn"`, "the tab's address back");
  await until(w.session, `return ${field}.selectionStart === 0 && ${field}.selectionEnd === 9`, "the address selected");
  await w.focusIs("combobox: Address");
  await w.session.execute(`${field}.blur();`);
});

test("Shift+Delete forgets the highlighted place, also after the list opens again", async () => {
  await w.go("garage -> cheap tires", "term · garage · prompt");
  await w.go("maps -> cheap ferries", "term · maps · prompt");
  // Both visited once: the later one first.
  await w.typeAddress("chea");
  assert.deepEqual(
    (await w.rowsFor("chea")).map((row) => `${row.why} ${row.text} ${row.bold}`),
    ["visited 1× maps.vorn/?q=cheap ferries chea", "visited 1× garage.vorn/?q=cheap tires chea"],
  );
  press("Down");
  await until(w.session, `return ${field}.value === "vorn://maps.vorn/?q=cheap%20ferries"`, "the first row highlighted");
  press("shift+Delete");
  await until(w.session, `return ${listbox}?.querySelectorAll('[role="option"]').length === 1`, "one row left");
  assert.deepEqual(
    (await w.rows()).map((row) => `${row.text} ${row.selected}`),
    ["garage.vorn/?q=cheap tires true"],
  );
  await w.leaveField();

  await w.typeAddress("chea");
  assert.deepEqual(
    (await w.rowsFor("chea")).map((row) => row.text),
    ["garage.vorn/?q=cheap tires"],
  );
  await w.leaveField();
});
