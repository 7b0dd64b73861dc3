// The address field that learns, walked in the real window with real keys
// (X key events): places visited often rank first, the top one is
// completed inline, Tab or Right takes it and Return opens it, a second
// Escape brings back the tab's address; one row per place, nothing that led
// nowhere, Shift+Delete forgets a row for good; Settings lists the history to
// search, remove from and clear, and can keep prompts out of it.
// The steps build on each other, in order, in one window.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startApp, startRegistry, until } from "./webdriver.mjs";

const home = mkdtempSync(join(tmpdir(), "nolt-omnibox-"));
let registry;
let app;
let session;

// Real keys, through xdotool: WebKitWebDriver cannot send key actions to
// this engine's build ("unsupported operation"), and X events are what a
// user's keyboard makes anyway.
const xdo = (...args) => execFileSync("xdotool", args.map(String), { encoding: "utf8" });

/** Presses each key or chord in turn, in xdotool's names ("ctrl+l", "shift+Delete", "Return"). */
const press = (...keys) => xdo("key", "--delay", 30, ...keys);

/** Types `text` key by key. */
const type = (text) => xdo("type", "--delay", 30, text);

const statusIs = (text) => `return document.querySelector("[data-status-line]")?.textContent === ${JSON.stringify(text)}`;
const field = `document.querySelector('[role="combobox"][aria-label="Address"]')`;
const listbox = `document.querySelector('[role="listbox"][aria-label="Suggestions"]')`;

/** Ctrl+L, then `text` typed into the address field it selects. */
async function typeAddress(text) {
  press("ctrl+l");
  await until(session, `return document.activeElement === ${field}`, "the address field's focus");
  type(text);
}

/** Types `text` and Return, and waits for the status line to say `status`. */
async function go(text, status) {
  await typeAddress(text);
  press("Return");
  await until(session, statusIs(status), `the page for ${text}`);
}

/** The list's rows as a reader sees them: why, the main text with its bold part, where it goes. */
const rows = () =>
  session.execute(`const list = ${listbox};
    return list ? [...list.querySelectorAll('[role="option"]')].map((o) => ({
      why: o.querySelector("[data-why]").textContent,
      text: o.querySelector("[data-text]").textContent,
      bold: [...o.querySelectorAll("[data-text] strong")].map((s) => s.textContent).join("|"),
      goes: o.querySelector("[data-goes]")?.textContent ?? "",
      selected: o.getAttribute("aria-selected") === "true",
    })) : null;`);

/** Waits until the list shows `count` rows or more for what was typed, then reads them. */
async function rowsFor(what) {
  await until(session, `return ${listbox}?.querySelectorAll('[role="option"]').length > 0`, `the suggestions for ${what}`);
  return rows();
}

/** The field's text with the selected part in brackets, the caret as "|". */
const fieldState = () =>
  session.execute(`const f = ${field};
    return f.selectionStart === f.selectionEnd
      ? f.value.slice(0, f.selectionStart) + "|" + f.value.slice(f.selectionEnd)
      : f.value.slice(0, f.selectionStart) + "[" + f.value.slice(f.selectionStart, f.selectionEnd) + "]" + f.value.slice(f.selectionEnd);`);

/** Closes the list and gives the field up, so the next step starts from the tab's address. */
async function leaveField() {
  press("Escape", "Escape");
  await session.execute(`${field}.blur();`);
}

before(async () => {
  registry = await startRegistry();
  app = await startApp({ NOLT_SINGLE_INSTANCE: "1", HOME: home, ...(registry ? { VORN_REGISTRY_URL: registry.base } : {}) });
  session = app.session;
  await until(session, statusIs("builtin · home"), "the home tab");
  const window = xdo("search", "--onlyvisible", "--name", "^NOLT$").trim().split("\n")[0];
  xdo(process.env.NOLT_TEST_WM ? "windowactivate" : "windowfocus", "--sync", window);
});

after(async () => {
  await session?.delete();
  app?.driver.kill();
  await registry?.stop();
  rmSync(home, { recursive: true, force: true });
});

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Waits until the field shows `text` as typed, then long enough for a list to have shown; true when none did. */
async function noListFor(text) {
  await until(session, `return ${field}.value === ${JSON.stringify(text)}`, `"${text}" in the field`);
  // The list is drawn with the key; the names the focus asked for come a moment later.
  await pause(300);
  return (await rows()) === null;
}

/** The history as Settings lists it: each row's text and what it says of the visits. */
const historyRows = () =>
  session.execute(`const list = document.querySelector('ul[aria-label="History"]');
    return list ? [...list.querySelectorAll("li")].map((li) => li.querySelector("p").textContent) : [];`);

/** The element that has the focus, by role and name, as assistive technology would announce it. */
const focused = () =>
  session.execute(`const el = document.activeElement;
    const role = el.getAttribute("role") ?? ({ BUTTON: "button", INPUT: el.type === "search" ? "searchbox" : el.type }[el.tagName] ?? el.tagName.toLowerCase());
    return role + ": " + (el.getAttribute("aria-label") ?? el.labels?.[0]?.textContent.trim() ?? el.textContent.trim());`);

test("places visited often rank first; each row says why, the typed part in bold", async () => {
  // Consecutive visits reach different pages, so each one's arrival shows in the status line.
  const visits = [
    ["weather", "term · weather · prompt?"],
    ["maps", "term · maps · prompt?"],
    ["weather", "term · weather · prompt?"],
    ["vorn:maps", "term · maps · prompt?"],
    ["weather", "term · weather · prompt?"],
    ["help", "builtin · help"],
  ];
  for (const [text, status] of visits) await go(text, status);

  await typeAddress("w");
  const list = await rowsFor("w");
  // The realm visited three times comes before the built-in alias it shares a first letter with.
  assert.deepEqual(list[0], { why: "visited 3×", text: "weather", bold: "w", goes: "vorn://weather.vorn", selected: false });
  const www = list.findIndex((row) => row.text === "www");
  assert.ok(www > 0, `www is listed after weather: ${JSON.stringify(list)}`);
  assert.deepEqual(list[www], { why: "page", text: "www", bold: "w", goes: "vorn://www.vorn", selected: false });
  await leaveField();

  // "maps" and "vorn:maps" reached one place: one row, with both visits, however it is typed.
  for (const typed of ["ma", "vorn:ma"]) {
    await typeAddress(typed);
    const maps = (await rowsFor(typed)).filter((row) => /^(vorn:)?maps$/.test(row.text) || row.goes === "vorn://maps.vorn");
    assert.deepEqual(
      maps.map((row) => `${row.why} ${row.text}`),
      ["visited 2× maps"],
      typed,
    );
    await leaveField();
  }
});

test("an address that was not found is not suggested", async () => {
  await go("zzqx", "not found · zzqx");
  await typeAddress("zzq");
  assert.ok(await noListFor("zzq"), JSON.stringify(await rows()));
  await leaveField();
});

test("the top place is completed inline: Right or Tab takes it, Return opens it, a second Escape brings back the address", async () => {
  // Right at the end of the selected completion takes it.
  await typeAddress("w");
  await until(session, `return ${field}.value === "weather"`, "weather completed");
  assert.equal(await fieldState(), "w[eather]");
  press("Right");
  await until(session, `return ${field}.selectionStart === 7`, "the caret after weather");
  assert.equal(await fieldState(), "weather|");
  press("Return");
  await until(session, statusIs("term · weather · prompt?"), "weather opened from its completion");

  // So does Tab, which leaves the focus in the field.
  await typeAddress("ma");
  await until(session, `return ${field}.value === "maps"`, "maps completed");
  assert.equal(await fieldState(), "ma[ps]");
  press("Tab");
  await until(session, `return ${field}.selectionStart === 4`, "the caret after maps");
  assert.equal(await fieldState(), "maps|");
  assert.equal(await focused(), "combobox: Address");
  press("Return");
  await until(session, statusIs("term · maps · prompt?"), "maps opened from its completion");

  // The completed visit counted; the first Escape closes the list and drops
  // the completion, the second brings back the tab's address, all selected.
  await typeAddress("we");
  assert.equal((await rowsFor("we"))[0].why, "visited 4×");
  assert.equal(await fieldState(), "we[ather]");
  press("Escape");
  await until(session, `return ${listbox} === null`, "the list closed");
  assert.equal(await fieldState(), "we|");
  press("Escape");
  await until(session, `return ${field}.value === "maps.vorn"`, "the tab's address back");
  await until(session, `return ${field}.selectionStart === 0 && ${field}.selectionEnd === 9`, "the address selected");
  assert.equal(await focused(), "combobox: Address");
  await session.execute(`${field}.blur();`);
});

test("Shift+Delete forgets the highlighted place, also after the list opens again", async () => {
  await go("garage -> cheap tires", "term · garage · prompt");
  await go("maps -> cheap ferries", "term · maps · prompt");
  // Both visited once: the later one first.
  await typeAddress("chea");
  assert.deepEqual(
    (await rowsFor("chea")).map((row) => `${row.why} ${row.text} ${row.bold}`),
    ["visited 1× maps.vorn/?q=cheap ferries chea", "visited 1× garage.vorn/?q=cheap tires chea"],
  );
  press("Down");
  await until(session, `return ${field}.value === "vorn://maps.vorn/?q=cheap%20ferries"`, "the first row highlighted");
  press("shift+Delete");
  await until(session, `return ${listbox}?.querySelectorAll('[role="option"]').length === 1`, "one row left");
  assert.deepEqual(
    (await rows()).map((row) => `${row.text} ${row.selected}`),
    ["garage.vorn/?q=cheap tires true"],
  );
  await leaveField();

  await typeAddress("chea");
  assert.deepEqual(
    (await rowsFor("chea again")).map((row) => row.text),
    ["garage.vorn/?q=cheap tires"],
  );
  await leaveField();
});

/** Gives the focus to the control of `role` named `name` (its label or its text), as Tab would. */
async function focusControl(role, name) {
  const found = await session.execute(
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
  await go("settings", "builtin · settings");
  await until(session, `return !!document.querySelector('ul[aria-label="History"]')`, "the history in Settings");
  // Most recent first; what Shift+Delete forgot is not there.
  assert.deepEqual(await historyRows(), ["settings", "garage.vorn/?q=cheap tires", "maps", "weather", "help"]);

  // Searching keeps the rows that hold the words; Tab then reaches the row's Remove.
  await focusControl("searchbox", "Search history");
  type("weat");
  await until(session, `return document.querySelectorAll('ul[aria-label="History"] li').length === 1`, "the search");
  assert.deepEqual(await historyRows(), ["weather"]);
  press("Tab");
  assert.equal(await focused(), "button: Remove weather");
  press("Return");
  await until(session, `return document.querySelector("[data-history-none]")?.textContent === "Nothing in the history matches “weat”."`, "weather removed");
  // The row went with its button: the focus is back in the search field.
  assert.equal(await focused(), "searchbox: Search history");
  press("ctrl+a", "BackSpace");
  await until(session, `return document.querySelectorAll('ul[aria-label="History"] li').length === 4`, "the whole history again");
  assert.deepEqual(await historyRows(), ["settings", "garage.vorn/?q=cheap tires", "maps", "help"]);

  // A place removed in Settings is no longer offered as visited.
  await typeAddress("wea");
  assert.deepEqual(
    (await rowsFor("wea")).map((row) => `${row.why} ${row.text}`),
    ["compute weather"],
  );
  await leaveField();

  // Clear history asks first; Cancel keeps everything.
  await focusControl("button", "Clear history");
  press("Return");
  await until(session, `return !!document.querySelector('[role="group"][aria-label="Clear history"]')`, "the question");
  assert.equal(await session.execute(`return document.querySelector('[role="group"][aria-label="Clear history"]').textContent`), "Remove all 4 addresses from this machine?Clear allCancel");
  assert.equal(await focused(), "button: Cancel");
  press("Return");
  await until(session, `return document.activeElement?.textContent === "Clear history"`, "the focus back on Clear history");
  assert.equal(await historyRows().then((r) => r.length), 4);
  assert.equal(await session.execute(`return document.querySelector("[data-history-count]").textContent`), "4 addresses");

  // Confirmed, it empties the history, and nothing is suggested as visited any more.
  press("Return");
  await until(session, `return document.activeElement?.textContent === "Cancel"`, "the question again");
  press("shift+Tab");
  assert.equal(await focused(), "button: Clear all");
  press("Return");
  await until(session, `return document.querySelector("[data-history-count]")?.textContent === "empty"`, "the history cleared");
  assert.deepEqual(await historyRows(), []);
  assert.equal(await focused(), "searchbox: Search history");
  await typeAddress("chea");
  assert.ok(await noListFor("chea"), JSON.stringify(await rows()));
  await leaveField();
});

test("with prompts kept out of history, a prompt is not suggested afterwards; an address still is", async () => {
  await focusControl("checkbox", "Keep prompts out of history");
  press("space");
  await until(session, `return document.activeElement.checked === true`, "the setting on");
  await go("garage -> cheap gpus", "term · garage · prompt");
  await go("maps", "term · maps · prompt?");
  await typeAddress("chea");
  assert.ok(await noListFor("chea"), JSON.stringify(await rows()));
  await leaveField();
  await typeAddress("ma");
  assert.deepEqual(
    (await rowsFor("ma")).map((row) => `${row.why} ${row.text}`),
    ["visited 1× maps"],
  );
  await leaveField();
});
