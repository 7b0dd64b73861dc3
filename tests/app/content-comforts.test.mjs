// Loading, stopping, reloading and zooming realm content in the real window,
// as a user does it: the load bar while a slow registry or a slow page keeps
// the tab waiting, Stop and Escape, Reload and Shift+Reload, Ctrl+plus and
// the zoom kept per realm across tabs and runs. The registry and gateway are
// the sample ones behind a proxy that writes down every request and holds
// the ones a test names for as long as the test wants.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startProxy } from "./gateway-proxy.mjs";
import { createPointer, xdotool } from "./pointer.mjs";
import { endApp, homeEnv, startApp, startRegistry, submitAddress, until, untilInterface } from "./webdriver.mjs";

const home = mkdtempSync(join(tmpdir(), "nolt-comforts-"));
const MAGENTA = "#ff00ff";
let registry;
let proxy;
let app;
let session;
const pointer = createPointer(() => session);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const gatewayPath = (label) => `/gw/${label}/`;
const fromRegistry = (req) => !req.url.startsWith("/gw/");
const fromGateway = (req) => req.url.startsWith("/gw/");

async function launch() {
  app = await startApp({
    ...homeEnv(home),
    NOLT_BENCH: "1",
    VORN_REGISTRY_URL: proxy.base,
    VORN_GATEWAY_URL: `${proxy.base}/gw`,
  });
  session = app.session;
  pointer.forget();
  await untilInterface(session);
  await session.execute(`
    window.__content = [];
    for (const name of ["content.committed", "content.progress", "content.zoom", "content.shortcut"]) {
      window.__NOLT__.on(name, (payload) => window.__content.push({ name, ...payload }));
    }`);
}

async function quit() {
  if (app) await endApp(app);
  session = undefined;
  app = undefined;
}

before(async () => {
  registry = await startRegistry();
  assert.ok(registry, "the app tier starts the sample registry");
  proxy = await startProxy(registry.base);
  await launch();
});

after(async () => {
  await quit();
  await proxy?.stop();
  await registry?.stop();
  rmSync(home, { recursive: true, force: true });
});

async function op(name, args = {}) {
  const reply = await session.invoke(`shell:${name}`, args);
  if ("error" in reply) throw new Error(`${name}: ${reply.error}`);
  return reply.ok;
}

const inContent = (tab, script) => op("bench.content_eval", { tab, script });
const events = (name) => session.execute("return window.__content.filter((e) => e.name === arguments[0])", name);

async function waitFor(read, what, tries = 400) {
  for (let i = 0; i < tries; i++) {
    const value = await read();
    if (value) return value;
    await sleep(25);
  }
  throw new Error(`gave up waiting for ${what}`);
}

const waitForEvent = (name, predicate, what) => waitFor(async () => (await events(name)).find(predicate), what);

/** The active tab's id, as the interface's tab strip names it. */
const activeTab = () => session.execute(`return document.querySelector('[role="tab"][aria-selected="true"]')?.dataset.tabId ?? null`);

/** Types `text` into the address field and waits for the realm's page to commit; answers the tab. */
async function openRealm(text, label) {
  const before = (await events("content.committed")).length;
  await submitAddress(session, text);
  const committed = await waitFor(async () => (await events("content.committed")).slice(before).find((e) => e.url.includes(gatewayPath(label))), `${label} to commit`);
  await until(session, `return !!document.querySelector("[data-page-area][data-content-shown]")`, "the content to show");
  return committed.tab;
}

/** The window's colours at `points`; a frame caught between layouts has no picture yet, so look again. */
async function pixels(points) {
  for (let i = 0; ; i++) {
    try {
      return await op("bench.window_pixels", { points });
    } catch (error) {
      if (i >= 40 || !/nothing drawn|not laid out/.test(String(error))) throw error;
      await sleep(50);
    }
  }
}

const barShown = () => session.execute(`return !!document.querySelector("[data-load-bar]")`);
const button = (name) => session.execute(`return !!document.querySelector(\`button[aria-label="${name}"]\`)`);

// ---- real keys through the X server ---------------------------------------------

async function pressKeys(keys) {
  await pointer.focusWindow();
  xdotool("key", "--clearmodifiers", keys);
}

// ---- loading ------------------------------------------------------------------

test("a navigate held up by a slow registry shows the load bar and Stop until its answer comes", async (t) => {
  t.after(() => proxy.release());
  proxy.hold(fromRegistry);
  await submitAddress(session, "atlas");
  await waitFor(barShown, "the load bar of the slow navigate");
  assert.ok(await button("Stop loading"), "Reload turned into Stop");
  assert.ok(proxy.holdingCount() > 0, "the registry is still held");
  proxy.release();
  await waitForEvent("content.committed", (e) => e.url.includes(gatewayPath("atlas")), "atlas to commit");
  await waitFor(async () => !(await barShown()) && (await button("Reload")), "the bar to go and Reload to come back");
});

test("a slow page shows its progress above the content, and Escape in the interface stops it", async (t) => {
  t.after(() => proxy.release());
  const tab = await openRealm("atlas", "atlas");
  await inContent(tab, `document.body.style.background = "${MAGENTA}"; document.body.replaceChildren(); return "";`);
  // The address field takes the keys (Ctrl+L from the page), as after a click there.
  await pressKeys("ctrl+l");
  await until(session, `return document.activeElement?.getAttribute("aria-label") === "Address"`, "the address field to take the focus");

  proxy.hold(fromGateway);
  const progressBefore = (await events("content.progress")).length;
  await session.execute(`document.querySelector('button[aria-label="Reload"]').click()`);
  await waitFor(barShown, "the load bar of the slow page");
  assert.ok(await button("Stop loading"));
  await waitFor(() => proxy.holdingCount() > 0, "the page's request to reach the gateway");

  // Drawn in the window over the shown content: the bar, the content right under it.
  const bar = JSON.parse(await session.execute(`return JSON.stringify(document.querySelector("[data-load-bar]").getBoundingClientRect())`));
  const area = JSON.parse(await session.execute(`return JSON.stringify(document.querySelector("[data-page-area]").getBoundingClientRect())`));
  assert.ok(bar.bottom <= area.top + 0.5, "the bar lies above the page area, where no content view goes");
  const y = Math.floor(bar.top + bar.height / 2);
  const [onBar, pastBar, underBar] = await pixels([
    [Math.floor(bar.left + bar.width / 2), y],
    [Math.ceil(bar.right + 20), y],
    [Math.floor(bar.left + bar.width / 2), Math.ceil(area.top + 3)],
  ]);
  assert.notEqual(onBar, pastBar, "the bar is drawn where it is and not past its end");
  assert.equal(underBar, MAGENTA, "the content shows right under the bar");

  await pressKeys("Escape");
  await waitFor(async () => !(await barShown()) && (await button("Reload")), "Escape to stop the load");
  await waitFor(async () => (await events("content.progress")).slice(progressBefore).find((e) => e.tab === tab && !e.loading), "the view to stop loading");
  assert.ok(proxy.holdingCount() > 0, "the page's request was still held: the load ended because it was stopped");
  proxy.release();

  // Escape in the page itself stops its load as well, and the interface follows.
  proxy.hold(fromGateway);
  await session.execute(`document.querySelector('button[aria-label="Reload"]').click()`);
  await waitFor(barShown, "the load bar of the next slow load");
  await waitFor(() => proxy.holdingCount() > 0, "the page's request to reach the gateway");
  await op("content.focus", { tab });
  await pressKeys("Escape");
  await waitFor(async () => !(await barShown()) && (await button("Reload")), "Escape in the page to stop the load");
  assert.ok(proxy.holdingCount() > 0, "stopped while its request was still held");
});

test("Reload revalidates the page; Shift+Reload, Ctrl+Shift+R and Shift+F5 fetch it past the cache", async () => {
  const tab = await openRealm("atlas", "atlas");
  const documentRequests = () => proxy.seen().filter((r) => r.path === gatewayPath("atlas"));
  const reloadAndTake = async (how) => {
    const requests = documentRequests().length;
    const commits = (await events("content.committed")).filter((e) => e.tab === tab).length;
    await how();
    await waitFor(async () => (await events("content.committed")).filter((e) => e.tab === tab).length > commits, "the reload to commit");
    const made = documentRequests().slice(requests);
    assert.equal(made.length, 1, "one request for the page");
    return made[0].headers;
  };
  const bypassed = (headers) => headers["cache-control"] === "no-cache" && headers.pragma === "no-cache";

  const plain = await reloadAndTake(() => session.execute(`document.querySelector('button[aria-label="Reload"]').click()`));
  assert.ok(!bypassed(plain), `a plain reload may use the cache: ${JSON.stringify(plain)}`);

  // From the focused page: the shell hands the keys to the interface.
  await op("content.focus", { tab });
  const f5 = await reloadAndTake(() => pressKeys("F5"));
  assert.ok(!bypassed(f5), `F5 may use the cache: ${JSON.stringify(f5)}`);

  const shiftClick = await reloadAndTake(() => session.execute(`document.querySelector('button[aria-label="Reload"]').dispatchEvent(new MouseEvent("click", { bubbles: true, shiftKey: true }))`));
  assert.ok(bypassed(shiftClick), `Shift+Reload bypasses the cache: ${JSON.stringify(shiftClick)}`);

  await op("content.focus", { tab });
  const fromPage = await reloadAndTake(() => pressKeys("ctrl+shift+r"));
  assert.ok(bypassed(fromPage), `Ctrl+Shift+R from the page bypasses the cache: ${JSON.stringify(fromPage)}`);
  await op("content.focus", { tab });
  const shiftF5 = await reloadAndTake(() => pressKeys("shift+F5"));
  assert.ok(bypassed(shiftF5), `Shift+F5 bypasses the cache: ${JSON.stringify(shiftF5)}`);
});

test("Ctrl+L, Alt+D and F6 take the address field from a realm page, the address selected", async () => {
  const tab = await openRealm("atlas", "atlas");
  for (const keys of ["ctrl+l", "alt+d", "F6"]) {
    await op("content.focus", { tab });
    await until(session, "return !document.hasFocus()", `the page to have the keys before ${keys}`);
    await pressKeys(keys);
    await until(
      session,
      `const f = document.activeElement; return f?.getAttribute("aria-label") === "Address" && f.value.slice(f.selectionStart, f.selectionEnd) === "atlas.vorn"`,
      `${keys} to select the address`,
    );
  }
});

test("Ctrl+Tab from a built-in page steps through the tabs every time, a realm's tab among them", async () => {
  const realm = await openRealm("atlas", "atlas");
  await pressKeys("ctrl+t");
  await waitFor(async () => (await activeTab()) !== realm, "a new tab");
  const home = await activeTab();
  await session.execute(`document.activeElement?.blur()`);
  for (const expected of [realm, home, realm, home]) {
    await pressKeys("ctrl+Tab");
    await waitFor(async () => (await activeTab()) === expected, `Ctrl+Tab to ${expected}`);
  }
  await pressKeys("ctrl+w");
  await waitFor(async () => (await activeTab()) === realm, "the new tab closed");
});

test("a new tab opened from a realm page takes what is typed next in its address field", async () => {
  const first = await openRealm("atlas", "atlas");
  await op("content.focus", { tab: first });
  const before = (await events("content.committed")).length;
  await pressKeys("ctrl+t");
  xdotool("type", "--delay", "20", "orchard");
  xdotool("key", "Return");
  const committed = await waitFor(async () => (await events("content.committed")).slice(before).find((e) => e.url.includes(gatewayPath("orchard"))), "orchard to commit");
  assert.notEqual(committed.tab, first, "in the new tab");
  assert.equal(await activeTab(), committed.tab);
});

/** Rests the real pointer on the element of `tab`'s page that `selector` finds, once the page has loaded. */
async function pointAt(tab, selector) {
  await waitFor(async () => (await inContent(tab, `return document.readyState === "complete" ? "yes" : ""`)) === "yes", "the page and its images");
  const area = await session.execute(`const r = document.querySelector("[data-page-area]").getBoundingClientRect(); return [r.x, r.y];`);
  const [x, y] = JSON.parse(await inContent(tab, `const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return JSON.stringify([r.x + 8, r.y + r.height / 2]);`));
  await pointer.moveTo(area[0] + x - 1, area[1] + y);
  await pointer.moveTo(area[0] + x, area[1] + y);
}

test("a realm page's icon shows in its tab and goes with the page", async () => {
  const tab = await openRealm("atlas", "atlas");
  const icon = () => session.execute(`return document.querySelector('[role="tab"][data-tab-id="${tab}"] img')?.getAttribute("src") ?? null`);
  const shown = await waitFor(icon, "the icon in the tab");
  assert.match(shown, /^data:image\/png;base64,iVBORw0KGgo/);
  await submitAddress(session, "help");
  await until(session, `return document.querySelector("[data-status-line]")?.textContent === "builtin · help"`, "the help page");
  assert.equal(await icon(), null, "a built-in page has no icon");
});

test("the footer says where the link under the pointer leads, as the address field would", async () => {
  const tab = await openRealm("atlas", "atlas");
  const footer = () => session.execute(`return document.querySelector("[data-pointed-link]")?.textContent ?? null`);
  for (const [selector, destination] of [
    ['a[href="regions/harbour.html"]', "vorn://atlas.vorn/regions/harbour.html"],
    ['a[href="../orchard/"]', "vorn://orchard.vorn/"],
    ['a[href^="https://"]', "https://example.org/"],
  ]) {
    await pointAt(tab, selector);
    await waitFor(async () => (await footer()) === destination, `the footer to name ${destination}`);
  }
  await pointAt(tab, "h1");
  await waitFor(async () => (await footer()) === null, "the footer to let the link go");
  assert.equal(await session.execute(`return document.querySelector("[data-status-line]").hidden`), false);
});

test("a middle or Ctrl click opens a link in a tab behind, Ctrl+Shift in front; a link to another realm too", async () => {
  const first = await openRealm("atlas", "atlas");
  const clickLink = async (selector, button, modifiers = []) => {
    await pointAt(first, selector);
    for (const key of modifiers) xdotool("keydown", key);
    xdotool("click", String(button));
    for (const key of modifiers.toReversed()) xdotool("keyup", key);
  };
  const tabIds = () => session.execute(`return [...document.querySelectorAll('[role="tab"]')].map((t) => t.dataset.tabId)`);
  const cases = [
    ["a middle click", 'a[href="regions/harbour.html"]', 2, [], "atlas", false],
    ["a Ctrl click", 'a[href="regions/"]', 1, ["ctrl"], "atlas", false],
    ["a Ctrl+Shift click", 'a[href="regions/harbour.html"]', 1, ["ctrl", "shift"], "atlas", true],
    ["a middle click on another realm", 'a[href="../orchard/"]', 2, [], "orchard", false],
  ];
  for (const [name, selector, button, modifiers, label, front] of cases) {
    const place = (await tabIds()).indexOf(first) + 1;
    await session.execute(`window.dispatchEvent(new KeyboardEvent("keydown", { key: "${place}", ctrlKey: true, bubbles: true, cancelable: true }))`);
    await waitFor(async () => (await activeTab()) === first, "the first tab again");
    const before = await tabIds();
    const commits = (await events("content.committed")).length;
    await clickLink(selector, button, modifiers);
    const opened = await waitFor(async () => (await tabIds()).find((id) => !before.includes(id)), `${name}: a new tab`);
    await waitFor(async () => (await events("content.committed")).slice(commits).some((e) => e.tab === opened && e.url.includes(gatewayPath(label))), `${name}: ${label} in the new tab`);
    assert.equal(await activeTab(), front ? opened : first, `${name}: the tab shown`);
    assert.ok((await inContent(first, "return location.pathname")).endsWith("/atlas/"), `${name}: the first tab stays where it was`);
  }
});

// ---- zoom ---------------------------------------------------------------------

const zoomButton = () => session.execute(`return document.querySelector("[data-zoom]")?.textContent ?? null`);
const cssWidth = async (tab) => Number(await inContent(tab, "return String(window.innerWidth)"));

/** Waits until the tab's page is laid out at `percent` of `full` (its width at 100 %). */
async function zoomedTo(tab, percent, full) {
  await waitForEvent("content.zoom", (e) => e.tab === tab && e.percent === percent, `${tab} at ${percent} %`).catch(async (error) => {
    throw new Error(`${error.message}; zoom events ${JSON.stringify(await events("content.zoom"))}, keys ${JSON.stringify(await events("content.shortcut"))}`);
  });
  await waitFor(async () => Math.abs((await cssWidth(tab)) - full / (percent / 100)) <= 2, `the page laid out at ${percent} %`);
}

test("Ctrl+plus and Ctrl+minus zoom the content, from the page and from the interface; the address field shows and resets it", async () => {
  const tab = await openRealm("atlas", "atlas");
  await waitForEvent("content.zoom", (e) => e.tab === tab && e.percent === 100, "the zoom of the new view");
  const full = await cssWidth(tab);
  assert.equal(await zoomButton(), null, "nothing shown at 100 %");

  await op("content.focus", { tab });
  await pressKeys("ctrl+plus");
  await zoomedTo(tab, 110, full);
  await until(session, `return document.querySelector("[data-zoom]")?.textContent === "110 %"`, "the address field to show 110 %");
  await op("content.focus", { tab });
  await pressKeys("ctrl+equal");
  await zoomedTo(tab, 120, full);

  // From the interface: the address field has the keys.
  await pressKeys("ctrl+l");
  await until(session, `return document.activeElement?.getAttribute("aria-label") === "Address"`, "the address field to take the focus");
  await pressKeys("ctrl+minus");
  await zoomedTo(tab, 110, full);
  await pressKeys("ctrl+0");
  await zoomedTo(tab, 100, full);
  await until(session, `return !document.querySelector("[data-zoom]")`, "the zoom button to go at 100 %");

  // The button resets it.
  await op("content.focus", { tab });
  await pressKeys("ctrl+minus");
  await zoomedTo(tab, 90, full);
  await session.execute(`document.querySelector("[data-zoom]").click()`);
  await zoomedTo(tab, 100, full);

  // Ctrl and the wheel over the page zoom it; the wheel alone scrolls it.
  await pointAt(tab, "h1");
  xdotool("keydown", "ctrl");
  xdotool("click", "4");
  xdotool("keyup", "ctrl");
  await zoomedTo(tab, 110, full);
  assert.equal(Number(await inContent(tab, "return String(window.scrollY)")), 0, "the page did not scroll with Ctrl held");
  xdotool("click", "5");
  await waitFor(async () => Number(await inContent(tab, "return String(window.scrollY)")) > 0, "the wheel to scroll the page");
  assert.equal(await zoomButton(), "110 %");
  await pressKeys("ctrl+0");
  await zoomedTo(tab, 100, full);
});

test("the zoom of a realm holds in its new tabs, leaves other realms alone and outlives a restart", async () => {
  const first = await openRealm("atlas", "atlas");
  await waitForEvent("content.zoom", (e) => e.tab === first, "the zoom of the view");
  const full = await cssWidth(first);
  await op("content.focus", { tab: first });
  await pressKeys("ctrl+plus");
  await pressKeys("ctrl+plus");
  await pressKeys("ctrl+plus");
  await zoomedTo(first, 133, full);

  await pressKeys("ctrl+t");
  await waitFor(async () => (await activeTab()) !== null && (await activeTab()) !== first, "a new tab");
  const second = await openRealm("atlas", "atlas");
  assert.notEqual(second, first);
  await zoomedTo(second, 133, full);
  assert.equal(await zoomButton(), "133 %");

  const other = await openRealm("orchard", "orchard");
  await zoomedTo(other, 100, full);
  assert.equal(await zoomButton(), null, "another realm keeps its own zoom");

  await quit();
  const file = readFileSync(join(home, ".vorn", "browser", "zoom.toml"), "utf8");
  assert.match(file, /^atlas = 133$/m);
  await launch();
  const again = await openRealm("atlas", "atlas");
  await zoomedTo(again, 133, full);
  assert.equal(await zoomButton(), "133 %");
});
