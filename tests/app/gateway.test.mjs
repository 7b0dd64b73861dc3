// The Gateway setting in the real window, for a person who started NOLT
// without VORN_GATEWAY_URL: Settings refuses a bad address beside the field,
// saves a good one into settings.toml under $HOME, and from then on an
// unknown realm resolves to a gateway hit on that gateway, whose page the
// sample gateway serves.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startApp, startRegistry, submitAddress, until, untilHome } from "./webdriver.mjs";

const home = mkdtempSync(join(tmpdir(), "nolt-gateway-"));
const settingsFile = join(home, ".vorn", "browser", "settings.toml");
let registry;
let app;
let session;

const statusIs = (text) => `return document.querySelector("[data-status-line]")?.textContent === ${JSON.stringify(text)}`;
const field = `document.querySelector("[data-gateway-field]")`;
const shown = (attribute) => `return document.querySelector("[${attribute}]")?.textContent ?? null`;

// Sets a field the way typing does: the value, then an input event.
const typeInto = (selector, value) =>
  session.execute(
    `const field = document.querySelector(arguments[0]);
     field.focus();
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));
     return true;`,
    selector,
    value,
  );

// Typed and submitted in one script: a realm page that is still loading
// updates the tab's address as it goes, and an update that came between the
// typing and the submit would put its own address back into the field (the
// field keeps what was typed only while it has the window's focus, which a
// script's focus() does not give it).
const go = (address) => submitAddress(session, address);

before(async () => {
  registry = await startRegistry();
  // Started as from the application menu: no gateway in the environment.
  app = await startApp({
    NOLT_SINGLE_INSTANCE: "1",
    HOME: home,
    VORN_GATEWAY_URL: undefined,
    ...(registry ? { VORN_REGISTRY_URL: registry.base } : {}),
  });
  session = app.session;
  await untilHome(session);
});

after(async () => {
  await session?.delete();
  app?.driver.kill();
  await registry?.stop();
  rmSync(home, { recursive: true, force: true });
});

test("a gateway saved in Settings is the one navigation uses", { skip: !process.env.NOLT_REGISTRY_BIN && "no sample registry" }, async () => {
  // Without a gateway a realm the registry does not know is not found.
  await go("atlas");
  await until(session, statusIs("not found · atlas"), "atlas not found without a gateway");

  await go("settings");
  await until(session, `return ${field}?.disabled === false && ${field}.readOnly === false`, "the Gateway field");
  assert.equal(await session.execute(`return ${field}.value`), "");

  // A plain http gateway on another machine is refused beside the field, and nothing is written.
  await typeInto("[data-gateway-field]", "http://gateway.example/");
  await session.execute(`${field}.form.requestSubmit();`);
  await until(session, `return !!document.querySelector("[data-gateway-error]")`, "the refusal");
  assert.equal(await session.execute(shown("data-gateway-error")), "A gateway over plain http:// is allowed only on this computer (localhost, 127.0.0.1 or [::1]); use https:// for any other host.");
  assert.throws(() => readFileSync(settingsFile), { code: "ENOENT" });

  // The sample gateway, on loopback, typed without its closing slash.
  await typeInto("[data-gateway-field]", registry.gateway);
  await session.execute(`${field}.form.requestSubmit();`);
  await until(session, `return !!document.querySelector("[data-gateway-saved]")`, "the saved notice");
  const kept = `${registry.gateway}/`;
  assert.equal(await session.execute(`return ${field}.value`), kept);
  assert.equal(await session.execute(shown("data-gateway-error")), null);
  assert.match(readFileSync(settingsFile, "utf8"), new RegExp(`^gateway = "${kept.replace(/[.]/g, "\\.")}"$`, "m"));

  const status = await session.invoke("browser_status");
  assert.equal(status.ok?.gateway, kept);

  // The same realm now goes through the saved gateway.
  await go("atlas");
  await until(session, statusIs("gateway · atlas"), "atlas through the gateway");
  const answer = await session.invoke("navigate", { input: "atlas" });
  assert.deepEqual(answer.ok?.hit, { kind: "gateway", label: "atlas", url: `${kept}atlas/` });
  const page = await fetch(answer.ok.hit.url);
  assert.equal(page.status, 200);
  assert.match(await page.text(), /<html/i);

  // Cleared, the realm is not found again.
  await go("settings");
  await until(session, `return ${field}?.value === ${JSON.stringify(kept)}`, "the saved gateway in the field");
  await session.execute(`[...document.querySelectorAll("button")].find((b) => b.textContent === "Clear").click();`);
  await until(session, `return ${field}.value === ""`, "the cleared field");
  // The field empties at once; the file is written a moment later.
  for (let i = 0; i < 200 && (await session.invoke("get_settings")).ok?.gateway !== ""; i++) await new Promise((r) => setTimeout(r, 25));
  assert.equal((await session.invoke("get_settings")).ok?.gateway, "");
  await go("atlas");
  await until(session, statusIs("not found · atlas"), "atlas not found once cleared");
});
