// Keys typed the moment the window shows (real keys through xdotool under
// Xvfb): launched with a garage link, Ctrl+L, "registry" and Return typed as
// soon as the window maps, while it is still blank, open the registry page.
// No key is lost, and none lands in the garage's prompt field, which comes
// later and must not take what was typed before it appeared. Clicks made
// from the moment the window maps on the New tab button (real clicks too)
// each open one tab once the page has drawn it, those made on the first
// frame the build drew, before the interface's script ran, included.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

import { startApp, startRegistry, until } from "./webdriver.mjs";

const xdo = (...args) => execFileSync("xdotool", args.map(String), { encoding: "utf8" });
const windows = () => {
  try {
    return xdo("search", "--onlyvisible", "--name", "^NOLT$").trim().split("\n").filter(Boolean);
  } catch {
    return []; // xdotool fails when it finds none
  }
};
// The first NOLT window to map, looked for again and again: `xdotool search
// --sync` gives up with BadWindow when a window it walks past goes away.
async function mappedWindow(what) {
  for (let i = 0; i < 1200; i++) {
    const [window] = windows();
    if (window !== undefined) return window;
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error(`no window mapped for ${what}`);
}
const home = mkdtempSync(join(tmpdir(), "nolt-launchkeys-"));
// Each launch takes several seconds on a busy machine, and a test file has a minute.
const RUNS = 3;

after(() => rmSync(home, { recursive: true, force: true }));

test(`keys typed as the window maps go where they were typed (${RUNS} launches)`, async () => {
  const registry = await startRegistry();
  try {
    for (let i = 1; i <= RUNS; i++) {
      // The last launch's window is gone before the next is looked for.
      for (let wait = 0; wait < 200 && windows().length > 0; wait++) await new Promise((r) => setTimeout(r, 25));
      assert.deepEqual(windows(), [], "a window of the last launch is still open");
      // Waits for the window from before the launch, so the keys follow its map at once.
      const mapped = mappedWindow(`launch ${i}`);
      // A home of its own for each launch: the tabs of the last one would come back.
      const launchHome = mkdtempSync(join(home, "launch-"));
      const launch = startApp({ NOLT_SINGLE_INSTANCE: "1", HOME: launchHome, ...(registry ? { VORN_REGISTRY_URL: registry.base } : {}) }, ["vorn://garage.vorn/"]);
      let app;
      try {
        const window = await mapped;
        xdo(process.env.NOLT_TEST_WM ? "windowactivate" : "windowfocus", "--sync", window);
        xdo("key", "ctrl+l");
        xdo("type", "--delay", 12, "registry");
        xdo("key", "Return");
        app = await launch;
        const { session } = app;
        const seen = () =>
          session.execute(`return {
            status: document.querySelector("[data-status-line]")?.textContent,
            address: document.querySelector('input[aria-label="Address"]')?.value,
            title: document.querySelector('[role="tab"][aria-selected="true"]')?.textContent,
            tabs: document.querySelectorAll('[role="tab"]').length,
            history: localStorage.getItem("nolt.history") ?? "[]",
          };`);
        await until(session, `return document.querySelector("[data-status-line]")?.textContent === "builtin · registry"`, `the registry page (launch ${i})`, 200).catch(async (error) =>
          assert.fail(`${error.message}: ${JSON.stringify(await seen())}`),
        );
        const state = await seen();
        assert.equal(state.title.replace("…", ""), "Registry", `launch ${i}`);
        // The launch link opened in the first tab, and the typed address replaced it there.
        assert.equal(state.tabs, 1, `launch ${i}`);
        // Nothing typed reached the garage as a prompt.
        const prompts = JSON.parse(state.history).filter((visit) => JSON.stringify(visit).includes("?q="));
        assert.deepEqual(prompts, [], `launch ${i}`);
      } finally {
        await app?.session.delete();
        app?.driver.kill();
        if (!app) {
          const late = await launch.catch(() => null);
          await late?.session.delete();
          late?.driver.kill();
        }
      }
    }
  } finally {
    await registry?.stop();
  }
});

// Where the New tab button is, in the coordinates of the X window, read from
// a window of its own: the page fills the window but for the frame GTK
// draws around it, the same on each side.
async function newTabButtonInWindow(env) {
  const mapped = mappedWindow("the button's window");
  const app = await startApp(env);
  try {
    const window = await mapped;
    const { session } = app;
    await until(session, `return document.querySelector('button[aria-label="New tab"]') !== null`, "the New tab button");
    const page = await session.execute(`const box = document.querySelector('button[aria-label="New tab"]').getBoundingClientRect();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2, width: innerWidth, height: innerHeight };`);
    const geometry = xdo("getwindowgeometry", "--shell", window);
    const width = Number(/WIDTH=(\d+)/.exec(geometry)[1]);
    const height = Number(/HEIGHT=(\d+)/.exec(geometry)[1]);
    return { x: Math.round(page.x + (width - page.width) / 2), y: Math.round(page.y + (height - page.height) / 2) };
  } finally {
    await app.session.delete();
    app.driver.kill();
  }
}

const CLICKS = 30;

test(`clicks made as the window maps each open one tab once the page is drawn (${RUNS} launches)`, async () => {
  const env = { NOLT_SINGLE_INSTANCE: "1", HOME: home };
  // The launches share a home: the tabs of one would come back in the next.
  mkdirSync(join(home, ".vorn", "browser"), { recursive: true });
  writeFileSync(join(home, ".vorn", "browser", "settings.toml"), "restore_tabs = false\n");
  const button = await newTabButtonInWindow(env);
  const kept = [];
  for (let i = 1; i <= RUNS; i++) {
    for (let wait = 0; wait < 200 && windows().length > 0; wait++) await new Promise((r) => setTimeout(r, 25));
    assert.deepEqual(windows(), [], "a window of the last launch is still open");
    const mapped = mappedWindow(`launch ${i}`);
    const launch = startApp(env);
    let app;
    try {
      const window = await mapped;
      // One click every few ms from the map on: the first ones reach a window
      // with no page yet, the next ones the drawn first frame, the last the
      // interface.
      // Each launch starts a little later, so that together they cover the
      // start-up (a click takes about 10 ms).
      await new Promise((r) => setTimeout(r, (i - 1) * 100));
      xdo("mousemove", "--window", window, button.x, button.y, "click", "--repeat", CLICKS, "--delay", 1, 1);
      app = await launch;
      const { session } = app;
      await until(session, `return window.__noltFirstFrameClicks !== undefined`, `the interface (launch ${i})`);
      // The tabs a replayed click opens come with its render.
      await new Promise((r) => setTimeout(r, 300));
      const state = await session.execute(`return {
        kept: window.__noltFirstFrameClicks,
        tabs: document.querySelectorAll('[role="tab"]').length,
      };`);
      kept.push(`${state.kept} of ${state.tabs - 1}`);
      // Every click the first frame kept opened its tab, and none opened two.
      assert.ok(state.tabs >= 1 + state.kept, `launch ${i}: ${JSON.stringify(state)}`);
      assert.ok(state.tabs <= 1 + CLICKS, `launch ${i}: ${JSON.stringify(state)}`);
    } finally {
      await app?.session.delete();
      app?.driver.kill();
      if (!app) {
        const late = await launch.catch(() => null);
        await late?.session.delete();
        late?.driver.kill();
      }
    }
  }
  console.log(`clicks kept by the first frame of the tabs opened, per launch: ${kept.join(", ")}`);
});
