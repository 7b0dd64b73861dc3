// The history in Settings, walked in the real window with real keys: it is
// listed most recent first, searched, each entry removed from it, cleared
// only once confirmed, and a place gone from it is no longer suggested as
// visited; with prompts kept out of it, a prompt typed afterwards is not
// suggested, an address still is. The steps build on each other, in one window.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { until } from "./webdriver.mjs";
import { openWindow, press, type } from "./omnibox.mjs";

let w;
before(async () => {
  w = await openWindow("omnibox-history");
});
after(() => w?.close());

/** The history as Settings lists it: each row's text. */
const historyRows = () =>
  w.session.execute(`const list = document.querySelector('ul[aria-label="History"]');
    return list ? [...list.querySelectorAll("li")].map((li) => li.querySelector("p").textContent) : [];`);

/** Gives the focus to the control of `role` named `name` (its label or its text), as Tab would. */
async function focusControl(role, name) {
  const found = await w.session.execute(
    `const matches = (el) => el.matches(arguments[0] === "button" ? "button" : arguments[0] === "checkbox" ? 'input[type="checkbox"]' : 'input[type="search"]');
     const named = (el) => [el.getAttribute("aria-label"), el.labels?.[0]?.textContent, el.textContent].some((t) => t?.trim().startsWith(arguments[1]));
     const el = [...document.querySelectorAll("button, input")].find((e) => matches(e) && named(e));
     el?.focus();
     return !!el && document.activeElement === el;`,
    role,
    name,
  );
  assert.ok(found, `no ${role} named ${name}`);
}

test("Settings lists the history to search and remove from; clearing it asks first", async () => {
  const visits = [
    ["weather", "term · weather · prompt?"],
    ["maps", "term · maps · prompt?"],
    ["garage -> cheap tires", "term · garage · prompt"],
    ["settings", "builtin · settings"],
  ];
  for (const [text, status] of visits) await w.go(text, status);
  await until(w.session, `return !!document.querySelector('ul[aria-label="History"]')`, "the history in Settings");
  // Most recent first, a prompt by the address it went to.
  assert.deepEqual(await historyRows(), ["settings", "garage.vorn/?q=cheap tires", "maps", "weather"]);

  // Searching keeps the rows that hold the words; Tab then reaches the row's Remove.
  await focusControl("searchbox", "Search history");
  type("weat");
  await until(w.session, `return document.querySelectorAll('ul[aria-label="History"] li').length === 1`, "the search");
  assert.deepEqual(await historyRows(), ["weather"]);
  press("Tab");
  await w.focusIs("button: Remove weather");
  press("Return");
  await until(w.session, `return document.querySelector("[data-history-none]")?.textContent === "Nothing in the history matches “weat”."`, "weather removed");
  // The row went with its button: the focus is back in the search field.
  await w.focusIs("searchbox: Search history");
  press("ctrl+a", "BackSpace");
  await until(w.session, `return document.querySelectorAll('ul[aria-label="History"] li').length === 3`, "the whole history again");
  assert.deepEqual(await historyRows(), ["settings", "garage.vorn/?q=cheap tires", "maps"]);

  // A place removed in Settings is no longer offered as visited.
  await w.typeAddress("wea");
  assert.deepEqual(
    (await w.rowsFor("wea")).map((row) => `${row.why} ${row.text}`),
    ["compute weather"],
  );
  await w.leaveField();

  // Clear history asks first; Cancel keeps everything.
  await focusControl("button", "Clear history");
  press("Return");
  await until(w.session, `return !!document.querySelector('[role="group"][aria-label="Clear history"]')`, "the question");
  assert.equal(await w.session.execute(`return document.querySelector('[role="group"][aria-label="Clear history"]').textContent`), "Remove all 3 addresses from this machine?Clear allCancel");
  await w.focusIs("button: Cancel");
  press("Return");
  await until(w.session, `return document.activeElement?.textContent === "Clear history"`, "the focus back on Clear history");
  assert.equal(await historyRows().then((r) => r.length), 3);
  assert.equal(await w.session.execute(`return document.querySelector("[data-history-count]").textContent`), "3 addresses");

  // Confirmed, it empties the history, and nothing is suggested as visited any more.
  press("Return");
  await until(w.session, `return document.activeElement?.textContent === "Cancel"`, "the question again");
  press("shift+Tab");
  await w.focusIs("button: Clear all");
  press("Return");
  await until(w.session, `return document.querySelector("[data-history-count]")?.textContent === "empty"`, "the history cleared");
  assert.deepEqual(await historyRows(), []);
  await w.focusIs("searchbox: Search history");
  await w.typeAddress("chea");
  assert.ok(await w.noListFor("chea"), JSON.stringify(await w.rows()));
  await w.leaveField();
});

test("with prompts kept out of history, a prompt is not suggested afterwards; an address still is", async () => {
  await focusControl("checkbox", "Keep prompts out of history");
  press("space");
  await until(w.session, `return document.activeElement.checked === true`, "the setting on");
  await w.go("garage -> cheap gpus", "term · garage · prompt");
  await w.go("maps", "term · maps · prompt?");
  await w.typeAddress("chea");
  assert.ok(await w.noListFor("chea"), JSON.stringify(await w.rows()));
  await w.leaveField();
  await w.typeAddress("ma");
  assert.deepEqual(
    (await w.rowsFor("ma")).map((row) => `${row.why} ${row.text}`),
    ["visited 1× maps"],
  );
  await w.leaveField();
});
