// Keys typed the moment the window shows (real keys through xdotool under
// Xvfb): launched with a garage link, Ctrl+L, "registry" and Return typed as
// soon as the window maps, while it is still blank, open the registry page.
// No key is lost, and none lands in the garage's prompt field, which comes
// later and must not take what was typed before it appeared.
import assert from "node:assert/strict";
import { execFile, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { after, test } from "node:test";

import { startApp, startRegistry, until } from "./webdriver.mjs";

const run = promisify(execFile);
const xdo = (...args) => execFileSync("xdotool", args.map(String), { encoding: "utf8" });
const windows = () => {
  try {
    return xdo("search", "--onlyvisible", "--name", "^NOLT$").trim().split("\n").filter(Boolean);
  } catch {
    return []; // xdotool fails when it finds none
  }
};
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
      const mapped = run("xdotool", ["search", "--sync", "--onlyvisible", "--name", "^NOLT$"], { timeout: 30_000 });
      // A home of its own for each launch: the tabs of the last one would come back.
      const launchHome = mkdtempSync(join(home, "launch-"));
      const launch = startApp({ NOLT_SINGLE_INSTANCE: "1", HOME: launchHome, ...(registry ? { VORN_REGISTRY_URL: registry.base } : {}) }, ["vorn://garage.vorn/"]);
      let app;
      try {
        const window = (await mapped).stdout.trim().split("\n")[0];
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
        if (!app) (await launch.catch(() => null))?.driver.kill();
      }
    }
  } finally {
    await registry?.stop();
  }
});
