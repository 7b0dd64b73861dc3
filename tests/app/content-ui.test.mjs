// Realm content reached as a user reaches it: typed into the address field
// of the real window, shown in the tab, with the interface's popovers drawn
// over it. An app of its own, so the interface's tabs are its alone.
import assert from "node:assert/strict";
import { test } from "node:test";

import { MAGENTA, gateway, inContent, op, pixels, session, sleep, waitForEvent } from "./content-harness.mjs";
import { until } from "./webdriver.mjs";

// Sets the address field as typing does: the value, then an input event.
const typeAddress = (text) =>
  session.execute(
    `const field = document.querySelector('input[aria-label="Address"]');
     field.focus();
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[0]);
     field.dispatchEvent(new Event("input", { bubbles: true }));`,
    text,
  );

async function pixelsBecome(points, expected, what) {
  let seen = [];
  for (let i = 0; i < 120; i++) {
    seen = await pixels(points);
    if (seen.every((colour, n) => expected[n](colour))) return seen;
    await sleep(50);
  }
  throw new Error(`${what}: ${JSON.stringify(seen)}`);
}

test("a realm typed in the address field shows its pages in the tab, under the interface's suggestions", async () => {
  await typeAddress("atlas");
  await session.execute(`document.querySelector('input[aria-label="Address"]').form.requestSubmit()`);
  const committed = await waitForEvent("content.committed", (e) => e.url.startsWith(`${gateway}atlas/`), "atlas to commit");
  await inContent(committed.tab, `document.body.style.background = "${MAGENTA}"; document.body.replaceChildren(); return "";`);
  const area = JSON.parse(await session.execute(`return JSON.stringify(document.querySelector("[data-page-area]").getBoundingClientRect())`));
  // The other tests place views by hand; the interface places its own only when its page area changes.
  await op("content.place", { x: Math.round(area.x), y: Math.round(area.y), width: Math.round(area.width), height: Math.round(area.height) });
  const corner = [Math.round(area.x + area.width - 20), Math.round(area.y + area.height - 20)];
  const isMagenta = (c) => c === MAGENTA;
  const notMagenta = (c) => c !== MAGENTA;
  await pixelsBecome([corner], [isMagenta], "the realm's page fills the page area");

  // The suggestion list opens over the content, drawn and usable there.
  await typeAddress("at");
  await until(session, `return !!document.querySelector('[role="listbox"]')`, "the suggestion list");
  const list = JSON.parse(await session.execute(`return JSON.stringify(document.querySelector('[role="listbox"]').getBoundingClientRect())`));
  assert.ok(list.bottom > area.y + 10, "the list reaches into the page area");
  const inList = [Math.round(list.x + list.width / 2), Math.round(list.bottom - 6)];
  // Just under the list lies its shadow: the content, darkened, never the
  // interface's own page area drawn over it.
  const underList = [Math.round(list.x + list.width / 2), Math.round(list.bottom + 12)];
  const shadedMagenta = (c) => {
    const [r, g, b] = [1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16));
    return c !== MAGENTA && r > 120 && b > 120 && g < 60;
  };
  await pixelsBecome([inList, underList, corner], [notMagenta, shadedMagenta, isMagenta], "the list is drawn over the content with a shadow on it, the rest of the content stays");
  await session.execute(`document.querySelector('input[aria-label="Address"]').dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }))`);
  await until(session, `return !document.querySelector('[role="listbox"]')`, "the list to close");
  await pixelsBecome([inList], [isMagenta], "a closed list leaves nothing over the content");
  await op("content.close", { tab: committed.tab });
});
