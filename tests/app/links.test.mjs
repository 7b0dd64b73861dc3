// Links in and out of the real window: every vorn: address the app is
// started with gets a tab of its own, and the registry page's registration
// button reaches the system's https handler (a stand-in that records what it
// was given) when the user presses it, and only then.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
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

/** A desktop entry that takes http(s) links and writes each one to `opened`. */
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

const openedLinks = () => (existsSync(opened) ? readFileSync(opened, "utf8").trim().split("\n") : []);

before(async () => {
  installHttpsHandler();
  registry = await startRegistry();
  app = await startApp(
    {
      NOLT_SINGLE_INSTANCE: "1",
      XDG_DATA_HOME: join(home, "data"),
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_CURRENT_DESKTOP: "",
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

test("the registration button opens the registry site in the system browser when the user presses it", async () => {
  await session.execute(`
    const field = document.querySelector('input[aria-label="Address"]');
    field.focus();
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, "registry");
    field.dispatchEvent(new Event("input", { bubbles: true }));
    field.form.requestSubmit();`);
  await until(session, `return document.querySelector('[data-page="registry"]') !== null`, "the registry page");
  const button = `[...document.querySelectorAll('[data-page="registry"] button')].find((b) => b.textContent.trim() === "registration")`;

  // A script's own window.open, or a click it makes up, is no user's doing: refused.
  await session.execute(`window.open("https://example.com/popup", "_blank"); ${button}.click();`);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.deepEqual(openedLinks(), []);

  // A real key press on the focused button: the window takes it from the X server.
  // (WebKitWebDriver cannot make input events in a GTK 4 window.)
  await session.execute(`${button}.focus()`);
  const window = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^NOLT$"], { encoding: "utf8" }).trim().split("\n")[0];
  // Activation asks the window manager; without one, focus is set directly.
  execFileSync("xdotool", [process.env.NOLT_TEST_WM ? "windowactivate" : "windowfocus", "--sync", window]);
  execFileSync("xdotool", ["key", "Return"]);
  for (let i = 0; i < 200 && openedLinks().length === 0; i++) await new Promise((resolve) => setTimeout(resolve, 25));
  const links = openedLinks();
  assert.equal(links.length, 1, "the system's https handler was not reached once");
  assert.match(links[0], /^https:\/\/[^/]+\/registry$/);
  // The window stays on the app's own page.
  assert.equal(await session.execute("return location.href"), "nolt://localhost/index.html");
});
