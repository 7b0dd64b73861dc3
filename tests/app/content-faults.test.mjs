// Realm content in the real window, its input and its faults: the pointer
// over the page area goes to the interface while one of its overlays is
// open, the chrome's keys work while a page has focus, and a content process
// that ends, loops or is closed leaves the window working.
import assert from "node:assert/strict";
import { test } from "node:test";

import { AREA, clickAt, gateway, inContent, op, openRealm, session, sleep, waitForEvent, waitInContent, webProcesses, xdotool } from "./content-harness.mjs";
import { until } from "./webdriver.mjs";

test("the interface keeps the pointer over the page area while one of its overlays is open", async () => {
  const tab = await openRealm("lab");
  await inContent(tab, `window.__downs = 0; document.addEventListener("mousedown", () => window.__downs++, true); return "";`);
  const x = AREA.x + 200;
  const y = AREA.y + AREA.height - 40;
  await session.execute("window.__clicks = []");
  await clickAt(x, y);
  await waitInContent(tab, "return window.__downs === 1", "the content's click");
  assert.deepEqual(await session.execute("return window.__clicks"), [], "the interface saw a click meant for the content");

  await op("content.overlay", { open: true });
  await clickAt(x, y);
  await until(session, "return window.__clicks.length === 1", "the interface's click");
  const [[cx, cy]] = await session.execute("return window.__clicks");
  assert.deepEqual([Math.round(cx), Math.round(cy)], [x, y]);
  assert.equal(await inContent(tab, "return String(window.__downs)"), "1", "the content got a click under an open overlay");
  await op("content.overlay", { open: false });
  await op("content.close", { tab });
});

test("the chrome's shortcuts work while the content has focus, and a page cannot swallow them", async () => {
  const tab = await openRealm("lab");
  await inContent(
    tab,
    `window.__pageKeys = [];
    document.addEventListener("keydown", (e) => { window.__pageKeys.push(e.key); e.preventDefault(); e.stopImmediatePropagation(); }, true);
    return "";`,
  );
  await clickAt(AREA.x + 300, AREA.y + AREA.height - 30);
  xdotool("key", "x");
  await waitInContent(tab, "return window.__pageKeys.includes('x')", "the page's own key");

  await session.execute("window.__keys = []; window.__content = window.__content.filter((e) => e.name !== 'content.shortcut')");
  xdotool("key", "ctrl+l");
  const shortcut = await waitForEvent("content.shortcut", () => true, "Ctrl+L from the content");
  assert.deepEqual([shortcut.key, shortcut.ctrl, shortcut.shift, shortcut.alt], ["l", true, false, false]);
  // Focus went to the interface: the next key is typed there.
  xdotool("key", "y");
  await until(session, "return window.__keys.includes('y')", "the next key in the interface");
  // The modifier's own press reaches the page; the shortcut does not.
  const pageKeys = JSON.parse(await inContent(tab, "return JSON.stringify(window.__pageKeys)"));
  assert.deepEqual(
    pageKeys.filter((key) => key !== "Control"),
    ["x"],
    "the page saw the chrome's keys",
  );

  await clickAt(AREA.x + 300, AREA.y + AREA.height - 30);
  xdotool("key", "ctrl+Tab");
  const tabKey = await waitForEvent("content.shortcut", (e) => e.key === "Tab", "Ctrl+Tab from the content");
  assert.equal(tabKey.ctrl, true);
  xdotool("key", "alt+Left");
  await waitForEvent("content.shortcut", (e) => e.key === "ArrowLeft" && e.alt, "Alt+Left from the content");
  await op("content.close", { tab });
});

test("a content process that ends gives the stopped page while the interface still answers", async () => {
  const other = await openRealm("atlas", "", { show: false });
  const tab = await openRealm("lab");
  await op("bench.content_crash", { tab });
  const failed = await waitForEvent("content.failed", (e) => e.tab === tab, "the stopped report");
  assert.equal(failed.kind, "stopped");
  assert.equal(failed.url, `${gateway}lab/`);
  assert.equal(await op("app.name"), "NOLT");
  assert.equal(await inContent(other, "return document.title.length > 0 ? 'alive' : ''"), "alive");
  // Reload loads it afresh.
  await op("content.open", { tab, label: "lab", base: `${gateway}lab/`, gateway, url: `${gateway}lab/`, mode: "reload" });
  await waitForEvent("content.committed", (e) => e.tab === tab && e.traversal, "the reload");
  assert.equal(await inContent(tab, "return document.title"), "The Lab");
  for (const t of [tab, other]) await op("content.close", { tab: t });
});

test("a page that loops forever is reported unresponsive and Stop ends it", async () => {
  const tab = await openRealm("lab", "loop.html");
  await inContent(tab, `document.querySelector('button[data-probe="loop"]').click(); return "";`);
  await sleep(300);
  // The engine notices a page that does not answer once it has input to give it.
  await clickAt(AREA.x + 300, AREA.y + AREA.height - 30);
  xdotool("key", "a");
  const stuck = await waitForEvent("content.unresponsive", (e) => e.tab === tab && !e.responsive, "unresponsive", 1200);
  assert.equal(stuck.responsive, false);
  assert.equal(await op("app.name"), "NOLT", "the interface answers meanwhile");
  await op("content.stop", { tab });
  const failed = await waitForEvent("content.failed", (e) => e.tab === tab, "the stopped report");
  assert.equal(failed.kind, "stopped");
  await op("content.close", { tab });
});

test("closing a tab ends its content process", async () => {
  const start = webProcesses().length;
  const tab = await openRealm("orchard");
  const open = webProcesses().length;
  assert.equal(open, start + 1, "one web process for the content view");
  await op("content.close", { tab });
  for (let i = 0; i < 200 && webProcesses().length > start; i++) await sleep(25);
  assert.equal(webProcesses().length, start);
});
