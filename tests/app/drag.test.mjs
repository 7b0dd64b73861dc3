// Moving the real window with the real pointer (xdotool under Xvfb): a click
// on anything inside the chrome's handles (a suggestion, the naming dialog's
// text, a tab's title, the scheme chip, the term badge, the product word)
// does what it does and leaves the window where it was, also when the
// pointer moves on afterwards with no button held; a drag on the empty tab
// strip moves the window, and the move ends with the release.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startApp, startRegistry, until, untilHome } from "./webdriver.mjs";

const home = mkdtempSync(join(tmpdir(), "nolt-drag-"));
let registry;
let app;
let session;
let window;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const xdo = (...args) => execFileSync("xdotool", args.map(String), { encoding: "utf8" });

function geometry() {
  const shell = Object.fromEntries(
    xdo("getwindowgeometry", "--shell", window)
      .trim()
      .split("\n")
      .map((line) => line.split("=")),
  );
  return { x: Number(shell.X), y: Number(shell.Y), width: Number(shell.WIDTH), height: Number(shell.HEIGHT) };
}

function position() {
  const { x, y } = geometry();
  return { x, y };
}

/** Presses at (x, y) of the window, moves by (dx, dy) in steps, releases. */
async function dragFrom(x, y, dx, dy) {
  xdo("mousemove", "--window", window, x, y);
  await pause(100);
  xdo("mousedown", 1);
  await pause(300);
  for (let i = 1; i <= 10; i++) {
    xdo("mousemove_relative", "--", dx / 10, dy / 10);
    await pause(30);
  }
  await pause(300);
  xdo("mouseup", 1);
  await pause(300);
}

// Where the page's (0, 0) lies in the window: GTK may draw a frame around it.
let offset = { x: 0, y: 0 };
async function measureOffset() {
  await session.execute(`window.__pointer = null;
    addEventListener("mousemove", (e) => { window.__pointer = [e.clientX, e.clientY]; });`);
  xdo("mousemove", "--window", window, 300, 300);
  await until(session, "return window.__pointer !== null", "the pointer in the page");
  const [x, y] = await session.execute("return window.__pointer");
  offset = { x: 300 - x, y: 300 - y };
}

/** The centre of the element `expression` finds, in the window's coordinates; fails when it is not on screen. */
async function centreOf(expression) {
  const box = await session.execute(`const el = ${expression};
    if (!el) return null;
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0 ? [r.left + r.width / 2, r.top + r.height / 2] : null;`);
  assert.ok(box, `${expression} is not on screen`);
  return { x: Math.round(box[0] + offset.x), y: Math.round(box[1] + offset.y) };
}

const statusIs = (text) => `return document.querySelector("[data-status-line]")?.textContent === ${JSON.stringify(text)}`;
const field = `document.querySelector('input[aria-label="Address"]')`;
const dialog = `document.querySelector('[role="dialog"][aria-labelledby="name-realm-title"]')`;
const nameButton = `[...document.querySelectorAll("header button")].find((b) => b.textContent === "Name this realm…")`;

async function typeAddress(text) {
  await session.execute(
    `const field = ${field};
     field.focus();
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[0]);
     field.dispatchEvent(new Event("input", { bubbles: true }));`,
    text,
  );
}

before(async () => {
  registry = await startRegistry();
  app = await startApp({ NOLT_SINGLE_INSTANCE: "1", HOME: home, ...(registry ? { VORN_REGISTRY_URL: registry.base } : {}) });
  session = app.session;
  await untilHome(session);
  window = xdo("search", "--onlyvisible", "--name", "^NOLT$").trim().split("\n")[0];
  xdo(process.env.NOLT_TEST_WM ? "windowactivate" : "windowfocus", "--sync", window);
  await measureOffset();
});

after(async () => {
  xdo("mouseup", 1);
  await session?.delete();
  app?.driver.kill();
  await registry?.stop();
  rmSync(home, { recursive: true, force: true });
});

// Each case: how to bring the element up, which element, and what its click did.
const clicks = [
  {
    name: "a suggestion",
    setup: () => typeAddress("hel"),
    target: `[...document.querySelectorAll('li[role="option"]')].find((li) => li.textContent.includes("help"))`,
    clicked: statusIs("builtin · help"),
  },
  {
    name: "the naming dialog's text",
    setup: async () => {
      await typeAddress("vorn://weather.vorn/");
      await session.execute(`${field}.form.requestSubmit();`);
      await until(session, `return !!${nameButton}`, "the name action on a realm");
      await session.execute(`${nameButton}.click();`);
      await until(session, `return !!${dialog}`, "the dialog");
    },
    target: `document.getElementById("name-realm-title")`,
    clicked: `return !!${dialog}`,
    teardown: () => session.execute(`[...${dialog}.querySelectorAll("button")].find((b) => b.textContent === "Cancel").click();`),
  },
  {
    name: "a tab's title",
    target: `[...document.querySelectorAll('[role="tab"][aria-selected="true"] span')].at(-1)`,
    clicked: `return document.querySelectorAll('[role="tab"][aria-selected="true"]').length === 1`,
  },
  { name: "the VORN:// chip", target: `document.querySelector("[data-scheme-chip]")`, clicked: "return true" },
  {
    name: "the term badge",
    // Shown while the field holds a registered term.
    setup: async () => {
      await typeAddress("nolt");
      await until(session, `return !!document.querySelector("[data-term-badge]")`, "the term badge");
    },
    target: `document.querySelector("[data-term-badge]")`,
    clicked: "return true",
  },
  {
    name: "the product word",
    target: `[...document.querySelectorAll("header span")].find((s) => s.textContent === "NOLT")`,
    clicked: "return true",
  },
];

for (const { name, setup, target, clicked, teardown } of clicks) {
  test(`a click on ${name} leaves the window where it was`, async () => {
    await setup?.();
    const at = await centreOf(target);
    const before = position();
    xdo("mousemove", "--window", window, at.x, at.y);
    await pause(100);
    xdo("click", 1);
    await until(session, clicked, `the click on ${name}`);
    // Long enough for the page's request to reach the shell and a move to start.
    await pause(300);
    // Free motion: a window left in a move would follow it.
    xdo("mousemove_relative", "--", 150, 120);
    await pause(400);
    assert.deepEqual(position(), before, `the window moved after a click on ${name}`);
    xdo("mousemove_relative", "--", -150, -120);
    await teardown?.();
  });
}

test("a drag on the empty tab strip moves the window, and the release ends the move", async () => {
  const at = await centreOf(`document.querySelector('[data-tab-row]')`);
  // Right of the last tab: the empty strip.
  const tabsEnd = await session.execute(`const tabs = [...document.querySelectorAll('[role="tab"]')];
    return Math.max(...tabs.map((t) => t.getBoundingClientRect().right));`);
  const x = Math.round(tabsEnd + offset.x + 40);
  const before = position();
  await dragFrom(x, at.y, 100, 60);
  const moved = position();
  const dx = moved.x - before.x;
  const dy = moved.y - before.y;
  assert.ok(Math.abs(dx - 100) <= 12 && Math.abs(dy - 60) <= 12, `moved by ${dx}, ${dy} instead of about 100, 60`);
  // Released: the window no longer follows the pointer.
  xdo("mousemove_relative", "--", 120, 80);
  await pause(400);
  assert.deepEqual(position(), moved, "the window followed the pointer after the release");
});

// The window's own frame (GTK's solid border without compositing, its
// shadow with it) is where it resizes from; a press just inside, on the
// page, is the page's.
test("the window resizes from its frame's edges and corners, not from the page", async () => {
  const cases = [
    { name: "the right edge", at: (g) => [g.width - 1, Math.round(g.height / 2)], by: [60, 0], grows: [60, 0] },
    { name: "the bottom edge", at: (g) => [Math.round(g.width / 2), g.height - 1], by: [0, 50], grows: [0, 50] },
    { name: "the lower right corner", at: (g) => [g.width - 2, g.height - 2], by: [-60, -50], grows: [-60, -50] },
    { name: "the page, 12 px in from the right", at: (g) => [g.width - 12, Math.round(g.height / 2)], by: [60, 0], grows: [0, 0] },
  ];
  for (const { name, at, by, grows } of cases) {
    const before = geometry();
    const [x, y] = at(before);
    await dragFrom(x, y, ...by);
    const after = geometry();
    const grown = [after.width - before.width, after.height - before.height];
    assert.ok(Math.abs(grown[0] - grows[0]) <= 12 && Math.abs(grown[1] - grows[1]) <= 12, `a drag from ${name} changed the size by ${grown} instead of about ${grows}`);
    assert.deepEqual([after.x, after.y], [before.x, before.y], `a drag from ${name} moved the window`);
  }
});
