// Bounded memory in the real window: with Live realm tabs set to 2 in
// Settings, four realm tabs opened from the address field keep two live
// content views (two web processes); a tab whose view was discarded shows
// its page again when the user returns to it, scrolled where it was, and
// Back still steps through the content it had. An app of its own, so the
// interface's tabs are its alone.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { events, gateway, home, inContent, op, session, waitForEvent, waitInContent, webProcesses } from "./content-harness.mjs";
import { submitAddress, until } from "./webdriver.mjs";

const settingsFile = join(home, ".vorn", "browser", "settings.toml");
const field = `document.querySelector("[data-live-tabs-field]")`;

const typeInto = (selector, value) =>
  session.execute(
    `const field = document.querySelector(arguments[0]);
     field.focus();
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));`,
    selector,
    value,
  );

// Typed and submitted in one script, so that a realm page still loading
// cannot put its own address back into the field in between.
const go = (address) => submitAddress(session, address);

const pressCtrl = (key) => session.execute(`window.dispatchEvent(new KeyboardEvent("keydown", { key: arguments[0], ctrlKey: true, bubbles: true, cancelable: true }))`, key);

const activeTab = () => session.execute(`return document.querySelector('[role="tab"][aria-selected="true"]')?.dataset.tabId ?? null`);

/** Opens `realm` from the address field of a new tab; its tab id once the content committed. */
async function openInNewTab(realm, first = false) {
  if (!first) {
    const before = await activeTab();
    await pressCtrl("t");
    await until(session, `return document.querySelector('[role="tab"][aria-selected="true"]')?.dataset.tabId !== ${JSON.stringify(before)}`, "a new tab");
  }
  const tab = await activeTab();
  await go(realm);
  await waitForEvent("content.committed", (e) => e.tab === tab && e.url === `${gateway}${realm}/`, `${realm} to commit in ${tab}`);
  return tab;
}

/** The first commit after the first `seen` ones that `predicate` takes. */
async function newCommit(seen, predicate, what) {
  for (let i = 0; i < 400; i++) {
    const found = (await events("content.committed")).slice(seen).find(predicate);
    if (found) return found;
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error(`gave up waiting for ${what}`);
}

async function liveViewsBecome(expected, what) {
  let views;
  for (let i = 0; i < 200; i++) {
    views = await op("bench.content_views");
    if (JSON.stringify([...views.live].sort()) === JSON.stringify([...expected].sort())) return views;
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error(`${what}: live ${JSON.stringify(views.live)}, discarded ${JSON.stringify(views.discarded)}`);
}

async function webProcessesBecome(count) {
  for (let i = 0; i < 200; i++) {
    if (webProcesses().length === count) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.equal(webProcesses().length, count, "web processes of the window");
}

test("with Live realm tabs at 2, a discarded tab comes back where it was and keeps its history", async () => {
  await go("settings");
  await until(session, `return ${field}?.disabled === false`, "the Live realm tabs field");
  assert.equal(await session.execute(`return ${field}.value`), "6", "the default before anything is saved");
  await typeInto("[data-live-tabs-field]", "0");
  await session.execute(`${field}.form.requestSubmit()`);
  await until(session, `return !!document.querySelector("[data-live-tabs-error]")`, "the refusal");
  assert.equal(await session.execute(`return document.querySelector("[data-live-tabs-error]").textContent`), "Live realm tabs must be a whole number from 1 to 32.");
  assert.equal(existsSync(settingsFile), false, "a refused number writes nothing");
  await typeInto("[data-live-tabs-field]", "2");
  await session.execute(`${field}.form.requestSubmit()`);
  await until(session, `return !!document.querySelector("[data-live-tabs-saved]")`, "the saved notice");
  assert.match(readFileSync(settingsFile, "utf8"), /^live_realm_tabs = 2$/m);

  // The first tab goes to the atlas, follows a link to a long page and scrolls down it.
  const first = await openInNewTab("atlas", true);
  await inContent(first, `document.querySelector('a[href="journal.html"]').click(); return "";`);
  await waitForEvent("content.committed", (e) => e.tab === first && e.url === `${gateway}atlas/journal.html`, "the journal to commit");
  await waitInContent(first, `return document.readyState === "complete"`, "the journal to load");
  const scrolled = Number(await inContent(first, `window.scrollTo(0, 2400); return String(Math.round(scrollY));`));
  assert.ok(scrolled > 2000, `the journal scrolls: ${scrolled}`);
  await waitInContent(first, `return Math.round(scrollY) === ${scrolled}`, "the scroll to settle");

  const second = await openInNewTab("orchard");
  const third = await openInNewTab("lab");
  const fourth = await openInNewTab("atlas");
  const views = await liveViewsBecome([third, fourth], "two live views after four tabs");
  assert.deepEqual([...views.discarded].sort(), [first, second].sort());
  await webProcessesBecome(3); // the interface's and two content views'

  // Discarded tabs stay in the strip as they were.
  const titles = await session.execute(`return [...document.querySelectorAll('[role="tab"]')].map((t) => t.textContent)`);
  assert.equal(titles.length, 4);
  assert.match(titles[0], /journal/i, `the first tab keeps its page's title: ${titles[0]}`);

  // Back to the first tab: its page loads again where it was scrolled.
  const seen = (await events("content.committed")).length;
  await pressCtrl("1");
  const back = await newCommit(seen, (e) => e.tab === first && !e.same_document, "the journal to come back");
  assert.equal(back.url, `${gateway}atlas/journal.html`);
  assert.equal(back.traversal, true, "it comes back as the entry it was, not a new one");
  await waitInContent(first, `return document.readyState === "complete"`, "the journal to load again");
  const at = Number(await waitInContent(first, `return Math.abs(scrollY - ${scrolled}) < 4 && String(Math.round(scrollY))`, "the journal at its scroll position"));
  assert.ok(Math.abs(at - scrolled) < 4, `scrolled to ${at}, was ${scrolled}`);
  await liveViewsBecome([first, fourth], "the returning tab and the last one used");
  await webProcessesBecome(3);
  assert.match(await session.execute(`return document.querySelector("[data-breadcrumb]")?.textContent ?? ""`), /journal\.html/);

  // Back steps to the page the link was followed from, within the restored history.
  let mark = (await events("content.committed")).length;
  await session.execute(`document.querySelector('button[aria-label="Back"]').click()`);
  const previous = await newCommit(mark, (e) => e.tab === first && !e.same_document, "Back to the atlas");
  assert.deepEqual([previous.url, previous.display, previous.traversal], [`${gateway}atlas/`, "vorn://atlas.vorn/", true]);
  mark = (await events("content.committed")).length;
  await session.execute(`document.querySelector('button[aria-label="Forward"]').click()`);
  const forward = await newCommit(mark, (e) => e.tab === first && !e.same_document, "Forward to the journal");
  assert.deepEqual([forward.url, forward.traversal], [`${gateway}atlas/journal.html`, true]);
});
