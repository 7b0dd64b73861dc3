// What the content tests share: the app with the sample gateway, the content
// operations called through the interface page's bridge, the content read
// through the benchmarks' own operation (NOLT_BENCH=1, which no normal run
// has), the events recorded in the interface page, real input through the
// X server and the app's web processes. Each test file that imports this
// starts an app of its own.
import assert from "node:assert/strict";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before } from "node:test";

import { createPointer, xdotool } from "./pointer.mjs";
import { homeEnv, startApp, startRegistry, untilInterface } from "./webdriver.mjs";

export const home = mkdtempSync(join(tmpdir(), "nolt-content-"));
export const AREA = { x: 120, y: 160, width: 640, height: 420 };
export const MAGENTA = "#ff00ff";

let registry;
export let app;
export let session;
export let gateway; // ends with "/"
let nextTab = 0;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

before(async () => {
  registry = await startRegistry();
  assert.ok(registry, "the app tier starts the sample registry");
  gateway = `${registry.gateway}/`;
  app = await startApp({
    ...homeEnv(home),
    NOLT_BENCH: "1",
    VORN_REGISTRY_URL: registry.base,
    VORN_GATEWAY_URL: registry.gateway,
  });
  session = app.session;
  await untilInterface(session);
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

export async function op(name, args = {}) {
  const reply = await session.invoke(`shell:${name}`, args);
  if ("error" in reply) throw new Error(`${name}: ${reply.error}`);
  return reply.ok;
}

export const events = (name) => session.execute("return window.__content.filter((e) => e.name === arguments[0])", name);

export async function waitForEvent(name, predicate = () => true, what = name, tries = 400) {
  for (let i = 0; i < tries; i++) {
    const found = (await events(name)).find(predicate);
    if (found) return found;
    await sleep(25);
  }
  throw new Error(`gave up waiting for ${what}`);
}

/** Runs `script` (a function body) in the tab's content; its result as text. */
export const inContent = (tab, script) => op("bench.content_eval", { tab, script });

export async function waitInContent(tab, script, what, tries = 400) {
  for (let i = 0; i < tries; i++) {
    const value = await inContent(tab, script).catch(() => "");
    if (value && value !== "false") return value;
    await sleep(25);
  }
  throw new Error(`gave up waiting for ${what}`);
}

export const outcome = (tab, name) => inContent(tab, `return document.getElementById(${JSON.stringify(`${name}-result`)})?.dataset.outcome ?? ""`);

export async function settledOutcome(tab, name) {
  for (let i = 0; i < 400; i++) {
    const value = await outcome(tab, name);
    if (value && value !== "asking") return value;
    await sleep(25);
  }
  throw new Error(`${name} never settled`);
}

/** Opens `page` of `label` in a new content tab, shown at AREA; resolves to the tab id once it committed. */
export async function openRealm(label, page = "", { show = true } = {}) {
  const tab = `t${++nextTab}`;
  const base = `${gateway}${label}/`;
  const url = `${base}${page}`;
  await op("content.place", AREA);
  await op("content.open", { tab, label, base, gateway, url, mode: "push" });
  await waitForEvent("content.committed", (e) => e.tab === tab && e.url === url, `${url} to commit`);
  if (show) await op("content.show", { tab });
  return tab;
}

/** The window's colours at `points`; a frame caught between layouts has no picture yet, so look again. */
export async function pixels(points) {
  for (let i = 0; ; i++) {
    try {
      return await op("bench.window_pixels", { points });
    } catch (error) {
      if (i >= 40 || !/nothing drawn|not laid out/.test(String(error))) throw error;
      await sleep(50);
    }
  }
}

// ---- real input through the X server ----------------------------------------

const pointer = createPointer(() => session);
export const { focusWindow, moveTo, clickAt } = pointer;
export { xdotool };

export async function clickInContent(tab, selector, button = 1) {
  const rect = JSON.parse(
    await inContent(
      tab,
      `const e = document.querySelector(${JSON.stringify(selector)}); e.scrollIntoView({ block: "center" }); const r = e.getBoundingClientRect();
      return JSON.stringify([r.left + r.width / 2, r.top + r.height / 2]);`,
    ),
  );
  await clickAt(AREA.x + rect[0], AREA.y + rect[1], button);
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

export function appPid() {
  const pid = descendants(app.driver.pid).find((p) => commandOf(p) === "nolt");
  assert.ok(pid, "the app's process");
  return pid;
}

export const webProcesses = () => descendants(appPid()).filter((p) => commandOf(p).startsWith("WebKitWebProces"));
