// Links into the real window: every vorn: address the app is started with
// gets a tab of its own.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startApp, startRegistry, until } from "./webdriver.mjs";

const LAUNCH = ["vorn://alpha.vorn/", "vorn://bravo.vorn/", "vorn://charlie.vorn/"];
const home = mkdtempSync(join(tmpdir(), "nolt-links-"));

let registry;
let app;
let session;

before(async () => {
  registry = await startRegistry();
  app = await startApp(
    {
      NOLT_SINGLE_INSTANCE: "1",
      ...(registry ? { VORN_REGISTRY_URL: registry.base } : {}),
    },
    LAUNCH,
  );
  session = app.session;
});

after(async () => {
  await session?.delete();
  app?.driver.kill();
  await registry?.stop();
  rmSync(home, { recursive: true, force: true });
});

const tabs = () => session.execute(`return [...document.querySelectorAll('[role="tab"]')].map((t) => t.textContent.replace("…", "").trim())`);

test("each address the app is started with opens in a tab of its own", async () => {
  await until(
    session,
    `return document.querySelectorAll('[role="tab"]').length >= 3 &&
    [...document.querySelectorAll('[role="tab"]')].every((t) => !t.textContent.includes("…"))`,
    "three settled tabs",
  );
  assert.deepEqual(await tabs(), ["alpha", "bravo", "charlie"]);
  // The first link took the untouched home tab, which keeps home one step back.
  await session.execute(`window.dispatchEvent(new KeyboardEvent("keydown", { key: "1", ctrlKey: true, bubbles: true }))`);
  await until(session, `return document.querySelector('[role="tab"][aria-selected="true"]')?.textContent.includes("alpha")`, "the first tab");
  assert.equal(await session.execute(`return document.querySelector('header button[aria-label="Back"]').disabled`), false);
});
