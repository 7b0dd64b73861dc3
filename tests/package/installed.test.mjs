// The installed package as a desktop user meets it: the system's own
// registration of the vorn scheme hands xdg-open's address to the running
// window, and the window's footer shows the packaged version.
// Run by scripts/tiers/50-package after `apt-get install`, with NOLT_APP
// pointing at the installed nolt and NOLT_VERSION at the package's version.
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { after, before, test } from "node:test";

import { runProgram, startApp, until } from "../app/webdriver.mjs";

let home;
let app;
let session;

before(async () => {
  home = await mkdtemp(`${tmpdir()}/nolt-package-`);
  app = await startApp({
    NOLT_SINGLE_INSTANCE: "1",
    HOME: home,
    // Nothing leaves the machine: no registry answers here.
    VORN_REGISTRY_URL: "http://127.0.0.1:9",
  });
  session = app.session;
  await until(session, "return document.readyState === 'complete'", "the page to load");
});

after(async () => {
  await session?.delete();
  app?.driver.kill();
  if (home) await rm(home, { recursive: true, force: true });
});

test("the footer shows the packaged version", async () => {
  const version = process.env.NOLT_VERSION;
  assert.ok(version, "NOLT_VERSION is not set");
  await until(session, `return document.querySelector("footer")?.textContent.includes(${JSON.stringify(`v${version}`)})`, `v${version} in the footer`);
});

test("xdg-open hands a vorn: address to the running window through the system's registration", async () => {
  await session.run(`
    window.__opened = [];
    window.__NOLT__.on("nolt://open", (payload) => window.__opened.push(payload));
    await window.__NOLT__.invoke("shell:event.listen", { event: "nolt://open" });`);
  // A fresh user: no mimeapps.list of their own, only what the package
  // registered under /usr/share.
  const env = {
    NOLT_AUTOMATION: "",
    NOLT_SINGLE_INSTANCE: "",
    HOME: home,
    XDG_CONFIG_HOME: `${home}/config`,
    XDG_DATA_HOME: `${home}/data`,
    XDG_DATA_DIRS: "/usr/share",
    XDG_CURRENT_DESKTOP: "",
    PATH: "/usr/bin:/bin",
  };
  const opened = await runProgram("xdg-open", ["vorn://garage.vorn/"], env);
  assert.equal(opened.code, 0, opened.stderr);
  await until(session, "return window.__opened.length >= 1", "the xdg-open event");
  assert.deepEqual(await session.execute("return window.__opened"), [{ urls: ["vorn://garage.vorn/"] }]);
});
