// Links in and out of the real window: every vorn: address the app is
// started with gets a tab of its own, and the registry page's registration
// button reaches the system's https handler (a stand-in that records what it
// was given) rather than being refused by the navigation policy.
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startApp, startRegistry, until } from "./webdriver.mjs";

const LAUNCH = ["vorn://alpha.vorn/", "vorn://bravo.vorn/", "vorn://charlie.vorn/"];
const home = mkdtempSync(join(tmpdir(), "nolt-links-"));
const opened = join(home, "opened.txt");

let registry;
let app;
let session;

/** A desktop entry that takes https links and writes each one to `opened`. */
function installHttpsHandler() {
  const apps = join(home, "data", "applications");
  mkdirSync(apps, { recursive: true });
  mkdirSync(join(home, "config"), { recursive: true });
  const script = join(home, "record-link");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(script, 0o755);
  writeFileSync(join(apps, "record-link.desktop"), `[Desktop Entry]\nType=Application\nName=Record link\nExec=${script} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\nNoDisplay=true\n`);
  writeFileSync(join(home, "config", "mimeapps.list"), "[Default Applications]\nx-scheme-handler/https=record-link.desktop\nx-scheme-handler/http=record-link.desktop\n");
}

before(async () => {
  installHttpsHandler();
  registry = await startRegistry();
  app = await startApp(
    {
      NOLT_SINGLE_INSTANCE: "1",
      XDG_DATA_HOME: join(home, "data"),
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_CURRENT_DESKTOP: "",
      ...(registry ? { VORN_REGISTRY_URL: registry.url } : {}),
    },
    LAUNCH,
  );
  session = app.session;
});

after(async () => {
  await session?.delete();
  app?.driver.kill();
  registry?.child.kill();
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

test("the registration button on the registry page opens the registry site in the system browser", async () => {
  await session.execute(`
    const field = document.querySelector('input[aria-label="Address"]');
    field.focus();
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, "registry");
    field.dispatchEvent(new Event("input", { bubbles: true }));
    field.form.requestSubmit();`);
  await until(session, `return document.querySelector('[data-page="registry"]') !== null`, "the registry page");
  // A real click, through the driver: window.open counts only for a user's gesture.
  const found = await session.command("POST", "/element", {
    using: "xpath",
    value: "//*[@data-page='registry']//button[normalize-space(.)='registration']",
  });
  await session.command("POST", `/element/${Object.values(found)[0]}/click`, {});
  for (let i = 0; i < 200 && !existsSync(opened); i++) await new Promise((r) => setTimeout(r, 50));
  assert.ok(existsSync(opened), "the system's https handler was not reached");
  const links = readFileSync(opened, "utf8").trim().split("\n");
  assert.equal(links.length, 1);
  assert.match(links[0], /^https:\/\/[^/]+\/registry$/);
  // The window stays on the app's own page.
  assert.equal(await session.execute("return location.href"), "nolt://localhost/index.html");
});
