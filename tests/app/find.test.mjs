// Find in a realm's page in the real window: Ctrl+F typed with the page
// focused opens the interface's find bar over the content, the engine's
// find controller walks the matches, and Escape gives the keyboard back to
// the page. Real keys through the X server. An app of its own.
import assert from "node:assert/strict";
import { test } from "node:test";

import { clickAt, focusWindow, moveTo, gateway, inContent, session, sleep, waitForEvent, waitInContent, xdotool } from "./content-harness.mjs";
import { until } from "./webdriver.mjs";

// A real click on `selector` of the tab's page, where the interface placed it.
async function clickInPage(tab, selector) {
  const [x, y] = JSON.parse(await inContent(tab, `const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return JSON.stringify([r.left + 10, r.top + r.height / 2]);`));
  const area = JSON.parse(await session.execute(`return JSON.stringify(document.querySelector("[data-page-area]").getBoundingClientRect())`));
  await clickAt(area.left + x, area.top + y);
}

const count = () => session.execute(`return document.querySelector("[data-find-count]")?.textContent ?? null`);

async function countBecomes(expected, what) {
  let seen = null;
  for (let i = 0; i < 200; i++) {
    seen = await count();
    if (seen === expected) return;
    await sleep(25);
  }
  throw new Error(`${what}: the count reads ${JSON.stringify(seen)}, not ${JSON.stringify(expected)}`);
}

// Which "beacon" of the page the engine has selected, counted from the top
// (any case), and the selected text.
const selectedMatch = (tab) =>
  inContent(
    tab,
    `const s = getSelection();
     if (s.rangeCount === 0 || s.isCollapsed) return "none";
     const before = document.createRange();
     before.setStart(document.body, 0);
     before.setEnd(s.getRangeAt(0).startContainer, s.getRangeAt(0).startOffset);
     return (before.toString().toLowerCase().split("beacon").length) + ":" + s.toString();`,
  );

async function selectedBecomes(tab, expected, what) {
  let seen = "";
  for (let i = 0; i < 200; i++) {
    seen = await selectedMatch(tab);
    if (seen === expected) return;
    await sleep(25);
  }
  throw new Error(`${what}: the page's selection is ${seen}, not ${expected}`);
}

test("Ctrl+F in a focused realm page opens the find bar; Return, Shift+Return and F3 walk its three matches; Escape gives the page the keyboard back", async () => {
  await session.execute(
    `const field = document.querySelector('input[aria-label="Address"]');
     field.focus();
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, "atlas");
     field.dispatchEvent(new Event("input", { bubbles: true }));
     field.form.requestSubmit();`,
  );
  const first = await waitForEvent("content.committed", (e) => e.url.startsWith(`${gateway}atlas/`), "atlas to commit");
  const tab = first.tab;
  const harbour = `${gateway}atlas/regions/harbour.html`;
  await inContent(tab, `location.assign(${JSON.stringify(harbour)}); return "";`);
  await waitForEvent("content.committed", (e) => e.tab === tab && e.url === harbour, "the harbour page to commit");
  await waitInContent(tab, `return document.readyState === "complete" && document.body.textContent.includes("Beacon")`, "the harbour page");

  // The keyboard in the page: it hears a key typed there.
  await inContent(tab, `window.__keys = []; addEventListener("keydown", (e) => window.__keys.push(e.key), true); return "";`);
  await focusWindow();
  await clickInPage(tab, "h1");
  xdotool("key", "k");
  await waitInContent(tab, `return window.__keys.includes("k")`, "the page to have the keyboard");

  xdotool("key", "ctrl+f");
  await until(session, `return document.activeElement === document.querySelector("[data-find-field]")`, "the find field to take the keyboard");
  xdotool("type", "--delay", "30", "beacon");
  await countBecomes("1 of 3", "a new search");
  await selectedBecomes(tab, "1:beacon", "the first match");

  const walk = [
    ["Return", "2 of 3", "2:beacon"],
    ["Return", "3 of 3", "3:Beacon"],
    ["Return", "1 of 3", "1:beacon"],
    ["shift+Return", "3 of 3", "3:Beacon"],
    ["F3", "1 of 3", "1:beacon"],
    ["shift+F3", "3 of 3", "3:Beacon"],
    ["shift+Return", "2 of 3", "2:beacon"],
  ];
  for (const [key, expected, selected] of walk) {
    xdotool("key", key);
    await countBecomes(expected, key);
    await selectedBecomes(tab, selected, key);
  }

  // The page stays usable around the bar: a click in it reaches it and
  // leaves the bar open; a click on the bar, over the content, is the bar's.
  await inContent(tab, `window.__clicks = []; addEventListener("mousedown", (e) => window.__clicks.push(e.target.tagName), true); return "";`);
  await clickInPage(tab, "footer p");
  await waitInContent(tab, `return window.__clicks.includes("P")`, "the click to reach the page");
  assert.equal(await session.execute(`return !!document.querySelector("[data-find-bar]")`), true, "the bar stays open");
  // The engine now steps from where the page was clicked, and does not say
  // which match that is: the bar tells the count alone.
  await countBecomes("3 matches", "after a click in the page");
  const box = async (selector) => JSON.parse(await session.execute(`return JSON.stringify(document.querySelector(arguments[0]).getBoundingClientRect())`, selector));
  const next = await box("[data-find-next]");
  const area = await box("[data-page-area]");
  assert.ok(next.top > area.top, "the bar lies over the page area");
  // GTK finds what is under the pointer as it moves: the pointer comes to
  // the button as a hand brings it, through the bar's shadow.
  await moveTo(next.left - 20, next.bottom + 20);
  await clickAt(next.left + next.width / 2, next.top + next.height / 2);
  // From the footer, after the last match, the next is the first.
  await selectedBecomes(tab, "1:beacon", "the match after a click on Next");
  assert.equal(await count(), "3 matches");
  assert.deepEqual(await inContent(tab, `return window.__clicks.join(",")`), "P", "the page did not hear the click on the bar");
  const field = await box("[data-find-field]");
  await clickAt(field.left + 20, field.top + field.height / 2);
  await until(session, `return document.activeElement === document.querySelector("[data-find-field]")`, "the field to have the focus again");

  // The case switch: only the lower-case two.
  await session.execute(`document.querySelector("[data-find-case]").click()`);
  assert.equal(await session.execute(`return document.querySelector("[data-find-case]").getAttribute("aria-pressed")`), "true");
  await countBecomes("1 of 2", "a case-sensitive search");
  await session.execute(`document.querySelector("[data-find-field]").focus()`);
  xdotool("key", "Return");
  await countBecomes("2 of 2", "a case-sensitive step");
  await selectedBecomes(tab, "2:beacon", "the second lower-case match");

  // Escape: the bar goes, the page has the keyboard again.
  await session.execute(`window.__findKeys = []; document.addEventListener("keydown", (e) => window.__findKeys.push(e.key), true);`);
  xdotool("key", "Escape");
  await until(session, `return !document.querySelector("[data-find-bar]")`, "the find bar to close");
  await inContent(tab, `window.__keys = []; return "";`);
  xdotool("key", "j");
  await waitInContent(tab, `return window.__keys.includes("j")`, "the page to have the keyboard back");
  assert.deepEqual(await session.execute(`return window.__findKeys.filter((k) => k === "j")`), [], "the interface no longer hears the keys");

  // F3 in the page opens the bar again with the last search.
  xdotool("key", "F3");
  await until(session, `return document.activeElement === document.querySelector("[data-find-field]")`, "F3 to open the bar");
  assert.equal(await session.execute(`return document.querySelector("[data-find-field]").value`), "beacon");
  await countBecomes("1 of 2", "the search again");

  // Another page in the tab: the open bar searches it once it has loaded.
  await inContent(tab, `location.assign("./"); return "";`);
  await waitForEvent("content.committed", (e) => e.tab === tab && e.url === `${gateway}atlas/regions/`, "the regions page to commit");
  await countBecomes("No matches", "the regions page");
  await inContent(tab, `history.back(); return "";`);
  await countBecomes("1 of 2", "the harbour page again");
  xdotool("key", "Escape");
  await until(session, `return !document.querySelector("[data-find-bar]")`, "the find bar to close again");
});
