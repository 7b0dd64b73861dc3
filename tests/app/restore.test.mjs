// The window's tabs come back after a restart with the same home folder: as
// they were after the window closed, after kill -9, not from a damaged
// file (kept aside instead), not when the setting is off; closed tabs come
// back with Ctrl+Shift+T, also while realm content has the keys.
import assert from "node:assert/strict";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync, mkdirSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { createPointer, xdotool } from "./pointer.mjs";
import { endApp, homeEnv, startApp, startRegistry, submitAddress, until, untilInterface } from "./webdriver.mjs";

const home = mkdtempSync(join(tmpdir(), "nolt-restore-"));
const browserDir = join(home, ".vorn", "browser");
const sessionFile = join(browserDir, "session.json");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let registry;
let app;
let session;
const pointer = createPointer(() => session);

before(async () => {
  registry = await startRegistry();
  assert.ok(registry, "the app tier starts the sample registry");
});

after(async () => {
  await quit();
  await registry?.stop();
  rmSync(home, { recursive: true, force: true });
});

async function start(args = []) {
  await quit();
  app = await startApp(
    {
      ...homeEnv(home),
      NOLT_BENCH: "1",
      VORN_REGISTRY_URL: registry.base,
      VORN_GATEWAY_URL: registry.gateway,
    },
    args,
  );
  session = app.session;
  pointer.forget();
  await untilInterface(session);
  await session.execute(`
    window.__committed = [];
    window.__NOLT__.on("content.committed", (e) => window.__committed.push(e));
    window.__shortcuts = [];
    window.__NOLT__.on("content.shortcut", (e) => window.__shortcuts.push(e));`);
}

// Ends the app (closing its window, by `how` or with a signal's name) and
// waits until it has exited.
async function quit(how) {
  if (!app) return;
  await endApp(app, how);
  app = null;
}

const tabs = () =>
  session.execute(`return [...document.querySelectorAll("[data-tab-id]")]
    .sort((a, b) => Number(a.style.order) - Number(b.style.order))
    .map((t) => ({
      id: t.dataset.tabId,
      title: t.querySelector(".truncate").textContent,
      active: t.getAttribute("aria-selected") === "true",
      loading: t.textContent.startsWith("…"),
    }))`);
const key = (k, mods = {}) =>
  session.execute(`window.dispatchEvent(new KeyboardEvent("keydown", { key: arguments[0], ctrlKey: true, shiftKey: !!arguments[1], bubbles: true, cancelable: true }))`, k, !!mods.shift);

async function go(input) {
  await submitAddress(session, input);
  await session.execute(`document.querySelector('input[aria-label="Address"]').blur();`);
}

// The active tab's title, once it reads `expected` (a page's name, or a pattern).
async function activeBecomes(expected) {
  const matches = (title) => (expected instanceof RegExp ? expected.test(title) : title === expected);
  let active;
  for (let i = 0; i < 200; i++) {
    active = (await tabs()).find((t) => t.active);
    if (active && matches(active.title)) return;
    await sleep(25);
  }
  assert.fail(`the active tab reads ${JSON.stringify(active?.title)}, not ${expected}`);
}

async function tabsBecome(predicate, what) {
  for (let i = 0; i < 300; i++) {
    const seen = await tabs();
    if (predicate(seen)) return seen;
    await sleep(25);
  }
  throw new Error(`${what}: ${JSON.stringify(await tabs())}`);
}

// The kept file once it says what `predicate` wants: the window writes a
// burst of changes some 300 ms after it.
async function keptBecomes(predicate, what) {
  for (let i = 0; i < 200; i++) {
    try {
      const kept = JSON.parse(readFileSync(sessionFile, "utf8"));
      if (predicate(kept)) return kept;
    } catch {
      // not written yet
    }
    await sleep(25);
  }
  throw new Error(`the session file never showed ${what}`);
}

const committedIn = (tab) => until(session, `return window.__committed.some((e) => e.tab === ${JSON.stringify(tab)} && e.url.includes("/atlas/"))`, `atlas to commit in ${tab}`);

test("three tabs, the active one and Back come back after the window closed", async () => {
  await start();
  // Tab 1: Settings, then Help, so Back has somewhere to go.
  await go("settings");
  await activeBecomes("Settings");
  await go("help");
  await activeBecomes("Help");
  // Tab 2: a realm's content from the sample gateway.
  await key("t");
  await tabsBecome((t) => t.length === 2, "a second tab");
  await go("atlas");
  const contentTab = (await tabs())[1].id;
  await committedIn(contentTab);
  // Tab 3: the registry.
  await key("t");
  await tabsBecome((t) => t.length === 3, "a third tab");
  await go("registry");
  await activeBecomes("Registry");
  // The first tab is the active one.
  await key("1");
  await activeBecomes("Help");
  await keptBecomes((k) => k.tabs.length === 3 && k.active === 0 && k.tabs[1].history.some((e) => e.kind === "content"), "three tabs");
  await quit();

  await start();
  const back = await tabsBecome((t) => t.length === 3, "the three tabs back");
  assert.deepEqual(
    back.map((t) => t.active),
    [true, false, false],
  );
  assert.equal(back[0].title, "Help");
  assert.match(back[1].title, /atlas/i);
  assert.equal(back[2].title, "Registry");
  await activeBecomes("Help");
  await session.execute(`document.querySelector('[aria-label="Back"]').click()`);
  await activeBecomes("Settings");
  // The content tab loads its page only once it is active.
  assert.equal(await session.execute("return window.__committed.length"), 0, "no content loads for a tab that is not active");
  await key("2");
  await committedIn(back[1].id);
  await activeBecomes(/atlas/i);
});

test("after kill -9 the tabs come back, and a launch link opens beside them", async () => {
  await key("t");
  await tabsBecome((t) => t.length === 4, "a fourth tab");
  await go("help");
  await keptBecomes((k) => k.tabs.length === 4 && k.tabs[3].input === "help", "the fourth tab");
  await quit("SIGKILL");

  await start(["vorn://status.vorn/"]);
  const back = await tabsBecome((t) => t.length === 5 && t[4].title === "Status", "four tabs and the launch link's");
  assert.deepEqual(
    back.map((t) => t.title),
    ["Settings", back[1].title, "Registry", "Help", "Status"],
  );
  assert.ok(back[4].active, "the launch link's tab is active");
  await quit();
});

// What changed just before the window closed is kept: a lone change goes
// to disk at once, and the rest of a burst, which would otherwise wait some
// 300 ms, is written before the window goes, however it is closed.
test("the tabs as they were just before the window closes are kept, a burst of changes too", async () => {
  const closes = [
    ["the automation session's close", undefined],
    [
      "Ctrl+Q",
      async () => {
        await pointer.focusWindow();
        xdotool("key", "--clearmodifiers", "ctrl+q");
      },
    ],
  ];
  let count = 5;
  for (const [name, how] of closes) {
    await start();
    await tabsBecome((t) => t.length === count && !t.some((tab) => tab.loading), `the ${count} tabs back`);
    await key("t");
    await tabsBecome((t) => t.length === count + 1, "a new tab");
    await go("registry");
    await activeBecomes("Registry");
    await quit(how);
    const kept = JSON.parse(readFileSync(sessionFile, "utf8"));
    count += 1;
    assert.equal(kept.tabs.length, count, name);
    assert.equal(kept.tabs[kept.active].input, "registry", name);
  }
});

test("a damaged session file gives one home tab and is kept aside", async () => {
  writeFileSync(sessionFile, '{"version": 1, "tabs": [');
  await start();
  const back = await tabsBecome((t) => t.length === 1 && t[0].title === "Home", "one home tab");
  assert.equal(back.length, 1);
  await until(session, `return !!document.querySelector("[data-content-notice]")`, "the notice");
  const notice = await session.execute(`return document.querySelector("[data-content-notice]").textContent`);
  const kept = readdirSync(browserDir).filter((name) => name.startsWith("session.json.damaged-"));
  assert.equal(kept.length, 1);
  assert.equal(readFileSync(join(browserDir, kept[0]), "utf8"), '{"version": 1, "tabs": [');
  assert.ok(notice.includes(kept[0]), notice);
  await quit();
});

test("with the setting off the window starts fresh", async () => {
  await start();
  await key("t");
  await go("help");
  await keptBecomes((k) => k.tabs.length === 2, "two tabs");
  await go("settings");
  await until(session, `return !!document.querySelector("[data-restore-tabs]")`, "the check box");
  assert.equal(await session.execute(`return document.querySelector("[data-restore-tabs]").checked`), true);
  await session.execute(`document.querySelector("[data-restore-tabs]").click()`);
  for (let i = 0; i < 200 && !/restore_tabs = false/.test(readFileSync(join(browserDir, "settings.toml"), "utf8").toString()); i++) await sleep(25);
  assert.match(readFileSync(join(browserDir, "settings.toml"), "utf8"), /restore_tabs = false/);
  assert.equal(existsSync(sessionFile), false, "turning the setting off removes the kept tabs");
  await quit();

  await start();
  const back = await tabsBecome((t) => t.length === 1 && t[0].title === "Home", "one home tab");
  assert.equal(back.length, 1);
  await key("t");
  await tabsBecome((t) => t.length === 2, "a second tab");
  await sleep(600);
  assert.equal(existsSync(sessionFile), false, "nothing of the tabs is kept with the setting off");
  // On again for the next test.
  writeFileSync(join(browserDir, "settings.toml"), "");
  await quit();
});

// Clicks the middle of the page area with the real pointer.
async function clickInPageArea() {
  const [x, y] = await session.execute(`const r = document.querySelector("[data-page-area]").getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];`);
  await pointer.clickAt(x, y);
}

test("Ctrl+Shift+T reopens closed tabs, newest first, with their history, also from realm content", async () => {
  mkdirSync(browserDir, { recursive: true });
  rmSync(sessionFile, { force: true });
  await start();
  await go("settings");
  await activeBecomes("Settings");
  await go("help");
  await activeBecomes("Help");
  await key("t");
  await tabsBecome((t) => t.length === 2, "a second tab");
  await go("registry");
  await activeBecomes("Registry");
  await key("t");
  await tabsBecome((t) => t.length === 3, "a third tab");
  await go("atlas");
  const contentTab = (await tabs())[2].id;
  await committedIn(contentTab);

  // Close the first tab, then the content tab (active when the first went).
  await key("1");
  await activeBecomes("Help");
  await key("w");
  await tabsBecome((t) => t.length === 2, "two tabs");
  await key("2");
  await activeBecomes(/atlas/i);
  await key("w");
  const left = await tabsBecome((t) => t.length === 1, "one tab");
  assert.equal(left[0].title, "Registry");

  // The content tab first, at its place, loading its page again.
  await key("T", { shift: true });
  const first = await tabsBecome((t) => t.length === 2, "the content tab back");
  assert.ok(first[1].active);
  await committedIn(first[1].id);

  // Then the first tab, from inside the content: the shell passes the keys on.
  await clickInPageArea();
  await until(session, "return !document.hasFocus()", "the content to take the keys");
  xdotool("key", "--clearmodifiers", "ctrl+shift+t");
  const second = await tabsBecome((t) => t.length === 3, "the first tab back").catch(async (error) => {
    throw new Error(`${error.message}; shortcuts from the content: ${JSON.stringify(await session.execute("return window.__shortcuts"))}`);
  });
  assert.equal(second[0].title, "Help");
  assert.ok(second[0].active);
  await activeBecomes("Help");
  await session.execute(`document.querySelector('[aria-label="Back"]').click()`);
  await activeBecomes("Settings");
  await quit();
});
