// The interface inside the real window: the chrome is drawn, and the address
// field navigates through the backend's `navigate` command (not through the
// page's own fallback).
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startApp, startRegistry, submitAddress, until, untilHome } from "./webdriver.mjs";

let registry;
let app;
let session;

const statusIs = (text) => `return document.querySelector("[data-status-line]")?.textContent === ${JSON.stringify(text)}`;

before(async () => {
  registry = await startRegistry();
  app = await startApp({ NOLT_SINGLE_INSTANCE: "1", ...(registry ? { VORN_REGISTRY_URL: registry.base } : {}) });
  session = app.session;
  await untilHome(session);
});

after(async () => {
  await session?.delete();
  app?.driver.kill();
  await registry?.stop();
});

test("the window shows the tab strip, the header and the footer", async () => {
  // Reload is Stop loading until the start-up navigate has answered.
  await until(session, `return !document.querySelector('header button[aria-label="Stop loading"]')`, "the start-up navigate to end");
  const chrome = await session.execute(`
    const labels = [...document.querySelectorAll("header button[aria-label]")].map((b) => b.getAttribute("aria-label"));
    return {
      tabs: [...document.querySelectorAll('[role="tab"]')].map((t) => t.textContent.replace("…", "")),
      labels,
      address: document.querySelector('input[aria-label="Address"]').value,
      footer: document.querySelector("[data-footer-figures]").textContent,
    };`);
  assert.deepEqual(chrome.tabs, ["Home"]);
  for (const label of ["Back", "Forward", "Reload", "Home"]) assert.ok(chrome.labels.includes(label), label);
  assert.equal(chrome.address, "home.vorn");
  // The version comes from browser_status, which only the shell answers.
  await until(session, `return /v\\d+\\.\\d+\\.\\d+$/.test(document.querySelector("[data-footer-figures]").textContent)`, "the version in the footer");
});

test("the address field navigates through the navigate command", async () => {
  // The page's own fallback accepts any single label and would report
  // "my_realm" as not found; only the backend refuses the underscore.
  const cases = [
    ["help", "builtin · help", "Help"],
    ["vorn://my_realm", "error", "Error"],
  ];
  for (const [input, status, title] of cases) {
    // Typed the way the page sees typing: focus, an input event, then Return.
    await submitAddress(session, input);
    await until(session, statusIs(status), `the page for ${input}`);
    const tab = await session.execute(`return document.querySelector('[role="tab"][aria-selected="true"]').textContent`);
    assert.equal(tab, title, input);
  }
  const shown = await session.execute(`return document.querySelector('input[aria-label="Address"]').value`);
  // No address came back, so the field shows the input in its display form.
  assert.equal(shown, "my_realm");
});
