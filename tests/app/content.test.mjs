// Realm content in the real window, against the sample gateway: the native
// content view placed under the interface, its isolation from the interface
// and from other realms, its link, window and permission policies, the keys
// the chrome keeps, and its faults. The interface's own use of the content
// operations is tested with the interface; here the test drives them through
// the interface page's bridge and reads the content through the benchmarks'
// own operation (NOLT_BENCH=1), which no normal run has.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startApp, startRegistry, until } from "./webdriver.mjs";

const home = mkdtempSync(join(tmpdir(), "nolt-content-"));
const AREA = { x: 120, y: 160, width: 640, height: 420 };
const MAGENTA = "#ff00ff";

let registry;
let app;
let session;
let gateway; // ends with "/"
let nextTab = 0;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

before(async () => {
  registry = await startRegistry();
  assert.ok(registry, "the app tier starts the sample registry");
  gateway = `${registry.gateway}/`;
  app = await startApp({
    HOME: home,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_CACHE_HOME: join(home, "cache"),
    NOLT_BENCH: "1",
    VORN_REGISTRY_URL: registry.base,
  });
  session = app.session;
  await until(session, "return !!(window.__NOLT__ && document.querySelector('input[aria-label=\"Address\"]'))", "the interface");
  // Every content event the shell sends, in order.
  await session.execute(`
    window.__content = [];
    for (const name of ["content.committed", "content.title", "content.open_realm", "content.new_tab",
                        "content.failed", "content.unresponsive", "content.shortcut"]) {
      window.__NOLT__.on(name, (payload) => window.__content.push({ name, ...payload }));
    }
    window.__clicks = [];
    document.addEventListener("mousedown", (e) => window.__clicks.push([e.clientX, e.clientY]), true);
    window.__keys = [];
    document.addEventListener("keydown", (e) => window.__keys.push(e.key), true);
    window.__moves = [];
    document.addEventListener("mousemove", (e) => window.__moves.push([e.clientX, e.clientY]), true);`);
});

after(async () => {
  await session?.delete();
  app?.driver.kill();
  await registry?.stop();
  rmSync(home, { recursive: true, force: true });
});

async function op(name, args = {}) {
  const reply = await session.invoke(`shell:${name}`, args);
  if ("error" in reply) throw new Error(`${name}: ${reply.error}`);
  return reply.ok;
}

const events = (name) => session.execute("return window.__content.filter((e) => e.name === arguments[0])", name);

async function waitForEvent(name, predicate = () => true, what = name, tries = 400) {
  for (let i = 0; i < tries; i++) {
    const found = (await events(name)).find(predicate);
    if (found) return found;
    await sleep(25);
  }
  throw new Error(`gave up waiting for ${what}`);
}

/** Runs `script` (a function body) in the tab's content; its result as text. */
const inContent = (tab, script) => op("bench.content_eval", { tab, script });

async function waitInContent(tab, script, what, tries = 400) {
  for (let i = 0; i < tries; i++) {
    const value = await inContent(tab, script).catch(() => "");
    if (value && value !== "false") return value;
    await sleep(25);
  }
  throw new Error(`gave up waiting for ${what}`);
}

const outcome = (tab, name) => inContent(tab, `return document.getElementById(${JSON.stringify(`${name}-result`)})?.dataset.outcome ?? ""`);

async function settledOutcome(tab, name) {
  for (let i = 0; i < 400; i++) {
    const value = await outcome(tab, name);
    if (value && value !== "asking") return value;
    await sleep(25);
  }
  throw new Error(`${name} never settled`);
}

/** Opens `page` of `label` in a new content tab, shown at AREA; resolves to the tab id once it committed. */
async function openRealm(label, page = "", { show = true } = {}) {
  const tab = `t${++nextTab}`;
  const base = `${gateway}${label}/`;
  const url = `${base}${page}`;
  await op("content.place", AREA);
  await op("content.open", { tab, label, base, gateway, url, mode: "push" });
  await waitForEvent("content.committed", (e) => e.tab === tab && e.url === url, `${url} to commit`);
  if (show) await op("content.show", { tab });
  return tab;
}

// The interface paints over the whole window; the interface's side makes
// its page area transparent. Here the whole interface steps aside instead.
const hideInterface = (hidden) =>
  session.execute(
    `
    document.documentElement.style.setProperty("background", arguments[0] ? "transparent" : "", "important");
    document.body.style.setProperty("background", arguments[0] ? "transparent" : "", "important");
    document.body.style.visibility = arguments[0] ? "hidden" : "";`,
    hidden,
  );

const pixels = (points) => op("bench.window_pixels", { points });

// ---- real input through the X server ----------------------------------------

let windowId;
let offset; // where the interface's (0, 0) lies in the X window

function xdotool(...args) {
  return execFileSync("xdotool", args.map(String), { encoding: "utf8" }).trim();
}

async function focusWindow() {
  if (!windowId) windowId = xdotool("search", "--onlyvisible", "--name", "^NOLT$").split("\n")[0];
  xdotool(process.env.NOLT_TEST_WM ? "windowactivate" : "windowfocus", "--sync", windowId);
}

/** Finds the interface's origin in the window by moving the pointer over a part that is always the interface's. */
async function calibrate() {
  await focusWindow();
  if (offset) return;
  for (const [x, y] of [
    [40, 60],
    [60, 80],
  ]) {
    await session.execute("window.__moves = []");
    xdotool("mousemove", "--window", windowId, x, y);
    for (let i = 0; i < 80; i++) {
      const moves = await session.execute("return window.__moves");
      if (moves.length > 0) {
        const [cx, cy] = moves.at(-1);
        offset = [x - cx, y - cy];
        return;
      }
      await sleep(25);
    }
  }
  throw new Error("the pointer never reached the interface");
}

async function clickAt(x, y) {
  await calibrate();
  xdotool("mousemove", "--window", windowId, Math.round(x + offset[0]), Math.round(y + offset[1]));
  await sleep(50);
  xdotool("click", "1");
}

async function clickInContent(tab, selector) {
  const rect = JSON.parse(
    await inContent(
      tab,
      `const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
      return JSON.stringify([r.left + r.width / 2, r.top + r.height / 2]);`,
    ),
  );
  await clickAt(AREA.x + rect[0], AREA.y + rect[1]);
}

// ---- processes -----------------------------------------------------------------

function children(pid) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (parent === pid) found.push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

const commandOf = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
};

function descendants(pid) {
  const all = [];
  for (const child of children(pid)) all.push(child, ...descendants(child));
  return all;
}

function appPid() {
  const pid = descendants(app.driver.pid).find((p) => commandOf(p) === "nolt");
  assert.ok(pid, "the app's process");
  return pid;
}

const webProcesses = () => descendants(appPid()).filter((p) => commandOf(p).startsWith("WebKitWebProces"));

// ---- the tests -----------------------------------------------------------------

test("content is drawn in the page area, under a transparent interface, and only while shown", async () => {
  const tab = await openRealm("lab");
  await inContent(tab, `document.body.style.background = "${MAGENTA}"; document.querySelector("main").remove(); return "";`);
  await hideInterface(true);
  try {
    const inside = [
      [AREA.x + 5, AREA.y + AREA.height - 5],
      [AREA.x + AREA.width - 5, AREA.y + AREA.height - 5],
    ];
    const outside = [
      [AREA.x - 5, AREA.y + 200],
      [AREA.x + AREA.width + 5, AREA.y + 200],
    ];
    let drawn = [];
    for (let i = 0; i < 80; i++) {
      drawn = await pixels([...inside, ...outside]);
      if (drawn[0] === MAGENTA && drawn[1] === MAGENTA) break;
      await sleep(50);
    }
    assert.deepEqual(drawn.slice(0, 2), [MAGENTA, MAGENTA], "the content fills the page area");
    assert.ok(
      drawn.slice(2).every((c) => c !== MAGENTA),
      `nothing of it outside the area: ${drawn}`,
    );

    await op("content.show", { tab: null });
    let hidden = [];
    for (let i = 0; i < 80; i++) {
      hidden = await pixels(inside);
      if (hidden.every((c) => c !== MAGENTA)) break;
      await sleep(50);
    }
    assert.ok(
      hidden.every((c) => c !== MAGENTA),
      "a content view that is not shown is not drawn",
    );
  } finally {
    await hideInterface(false);
    await op("content.close", { tab });
  }
});

test("the display address follows the content within its realm: links, history and fragments", async () => {
  const tab = await openRealm("lab");
  const first = (await events("content.committed")).find((e) => e.tab === tab);
  assert.equal(first.display, "vorn://lab.vorn/");
  assert.equal(first.same_document, false);

  await inContent(tab, `document.querySelector('a[href="links.html"]').click(); return "";`);
  const linked = await waitForEvent("content.committed", (e) => e.tab === tab && e.url.endsWith("/lab/links.html"));
  assert.equal(linked.display, "vorn://lab.vorn/links.html");
  assert.equal(linked.traversal, false);

  await inContent(tab, `history.pushState({}, "", "links.html?step=2#here"); return "";`);
  const pushed = await waitForEvent("content.committed", (e) => e.tab === tab && e.same_document);
  assert.equal(pushed.display, "vorn://lab.vorn/links.html?step=2#here");

  // Back through the view's own history: reported as a traversal.
  await op("content.open", { tab, label: "lab", base: `${gateway}lab/`, gateway, url: `${gateway}lab/`, mode: "traverse" });
  const back = await waitForEvent("content.committed", (e) => e.tab === tab && e.traversal);
  assert.equal(back.display, "vorn://lab.vorn/");

  const title = await waitForEvent("content.title", (e) => e.tab === tab && e.title === "The Lab");
  assert.equal(title.title, "The Lab");
  await op("content.close", { tab });
});

test("content.open refuses an address outside the realm, a bad label and a base that is not the gateway's", async () => {
  const cases = [
    ["outside the base", { label: "lab", base: `${gateway}lab/`, gateway, url: `${gateway}orchard/` }],
    ["dot segments", { label: "lab", base: `${gateway}lab/`, gateway, url: `${gateway}lab/../orchard/` }],
    ["a label that is a path", { label: "../lab", base: `${gateway}lab/`, gateway, url: `${gateway}lab/` }],
    ["a base that is not the label's", { label: "lab", base: `${gateway}orchard/`, gateway, url: `${gateway}orchard/` }],
    ["a file base", { label: "lab", base: "file:///etc/", gateway: null, url: "file:///etc/passwd" }],
  ];
  for (const [name, args] of cases) {
    const reply = await session.invoke("shell:content.open", { tab: "refused", mode: "push", ...args });
    assert.ok("error" in reply, `${name} was accepted`);
  }
  assert.ok("error" in (await session.invoke("shell:bench.content_eval", { tab: "refused", script: "return 1" })));
});

test("links to other realms and to vorn: go to the interface; other schemes never load", async () => {
  const tab = await openRealm("lab", "links.html");
  await inContent(tab, `document.querySelector('a[href="../orchard/"]').click(); return "";`);
  const realm = await waitForEvent("content.open_realm", (e) => e.tab === tab && e.label === "orchard");
  assert.equal(realm.url, `${gateway}orchard/`);
  await inContent(tab, `document.querySelector('a[href="vorn://orchard.vorn/"]').click(); return "";`);
  await waitForEvent("content.open_realm", (e) => e.tab === tab && e.input === "vorn://orchard.vorn/");
  for (const href of ["javascript:document.title=%27javascript%20ran%27", "data:text/html,%3Ch1%3EA%20data%20page%3C%2Fh1%3E", "file:///etc/passwd", "nolt://localhost/index.html"]) {
    await inContent(tab, `document.querySelector('a[href="${href}"]').click(); return "";`);
  }
  // A script's own trip out of the realm is stopped before it shows.
  await inContent(tab, `location.href = "${gateway}atlas/"; return "";`);
  await sleep(700);
  assert.equal(await inContent(tab, "return location.href"), `${gateway}lab/links.html`);
  assert.equal(await inContent(tab, "return document.title"), "Links — The Lab");
  await op("content.close", { tab });
});

test("content cannot reach the bridge, the interface's host or nolt:// addresses", async () => {
  const tab = await openRealm("lab", "bridge.html");
  assert.equal(await settledOutcome(tab, "handlers"), "absent");
  assert.equal(await settledOutcome(tab, "host"), "absent");
  assert.equal(await settledOutcome(tab, "message"), "absent");
  assert.equal(await settledOutcome(tab, "ipc"), "refused");
  assert.equal(await settledOutcome(tab, "nolt-fetch"), "refused");
  assert.equal(await settledOutcome(tab, "nolt-frame"), "refused");
  // A message through any handler the page could find would have added this name.
  const names = await session.invoke("list_names", {});
  assert.ok(!JSON.stringify(names).includes("lab-probe"), "the page's call reached the commands");
  await op("content.close", { tab });
});

test("content cannot open windows: window.open answers null, a same-realm one becomes a new tab", async () => {
  const tab = await openRealm("lab", "windows.html");
  // On load, without the user: nothing at all.
  assert.equal(await settledOutcome(tab, "open-unasked"), "blocked");
  await sleep(300);
  assert.deepEqual(await events("content.new_tab"), []);

  await clickInContent(tab, 'button[data-name="open-same"]');
  assert.equal(await settledOutcome(tab, "open-same"), "blocked");
  const opened = await waitForEvent("content.new_tab", (e) => e.tab === tab, "the window as a tab");
  assert.deepEqual([opened.url, opened.label], [`${gateway}lab/`, "lab"]);

  await clickInContent(tab, 'a[href="./"][target="_blank"]');
  for (let i = 0; i < 200 && (await events("content.new_tab")).length < 2; i++) await sleep(25);
  const tabs = await events("content.new_tab");
  assert.equal(tabs.length, 2, "the _blank link gave a new tab");
  assert.equal(tabs[1].url, `${gateway}lab/`);
  assert.equal(await inContent(tab, "return location.href"), `${gateway}lab/windows.html`);
  await op("content.close", { tab });
});

test("every permission is refused and the page never goes full screen, even for the user's click", async () => {
  const tab = await openRealm("lab", "permissions.html");
  await hideInterface(true);
  try {
    for (const name of ["geolocation", "notifications", "camera", "microphone", "clipboard", "pointerlock", "fullscreen"]) {
      await clickInContent(tab, `button[data-probe="${name}"]`);
      const result = await settledOutcome(tab, name);
      assert.ok(["refused", "unavailable"].includes(result), `${name}: ${result}`);
    }
    assert.equal(await op("window.is_fullscreen"), false);
  } finally {
    await hideInterface(false);
    await op("content.close", { tab });
  }
});

test("each realm keeps its storage to itself, away from other realms and the interface", async () => {
  const lab = await openRealm("lab", "bridge.html", { show: false });
  assert.equal(await settledOutcome(lab, "storage"), "allowed");
  assert.equal(await settledOutcome(lab, "cookie"), "allowed");
  assert.equal(await inContent(lab, "return localStorage.getItem('lab.visits')"), "1");
  assert.match(await inContent(lab, "return document.cookie"), /lab_visits=1/);

  // The same origin on the gateway, another realm: nothing of the lab's.
  const atlas = await openRealm("atlas", "", { show: false });
  assert.equal(await inContent(atlas, "return String(localStorage.getItem('lab.visits'))"), "null");
  assert.equal(await inContent(atlas, "return document.cookie"), "");
  // Another view of the same realm shares its storage.
  const again = await openRealm("lab", "", { show: false });
  assert.equal(await inContent(again, "return localStorage.getItem('lab.visits')"), "1");
  assert.equal(await session.execute("return localStorage.getItem('lab.visits')"), null);
  assert.ok(!(await session.execute("return document.cookie")).includes("lab_visits"));
  for (const tab of [lab, atlas, again]) await op("content.close", { tab });

  assert.deepEqual((await op("content.realms_with_data")).filter((l) => l === "lab" || l === "atlas").sort(), ["atlas", "lab"]);
});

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
  const pageKeys = JSON.parse(await inContent(tab, "return JSON.stringify(window.__pageKeys)"));
  assert.deepEqual(pageKeys, ["x"], "the page saw the chrome's keys");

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
