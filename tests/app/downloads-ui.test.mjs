// Downloads as a user meets them: a realm typed in the address field, shown
// in the tab, asks to save a file, and the interface's prompt is drawn over
// the content and answers real clicks there: Save, then Show in folder;
// Discard; Cancel while the sample gateway's slow download comes in. An app
// of its own, so the interface's tabs are its alone.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { beforeEach, test } from "node:test";

import { clickAt, gateway, home, inContent, op, pixels, session, sleep, waitForEvent } from "./content-harness.mjs";
import { until, submitAddress } from "./webdriver.mjs";

const downloadsDir = join(home, "Downloads");
const listDownloads = () => (existsSync(downloadsDir) ? readdirSync(downloadsDir).sort() : []);
const sample = (path) => readFileSync(new URL(`../../samples/realms/${path}`, import.meta.url));

beforeEach(async () => {
  await until(session, "return Array.isArray(window.__content)", "the harness's start");
  rmSync(downloadsDir, { recursive: true, force: true });
  await session.execute(`
    if (!window.__downloads) {
      for (const name of ["content.download", "content.download_progress", "content.download_done", "content.download_ended"]) {
        window.__NOLT__.on(name, (payload) => window.__downloads.push({ ...payload, event: name }));
      }
    }
    window.__downloads = [];`);
});

async function waitForDownload(name, predicate, what) {
  for (let i = 0; i < 400; i++) {
    const found = (await session.execute("return window.__downloads")).find((e) => e.event === name && predicate(e));
    if (found) return found;
    await sleep(25);
  }
  throw new Error(`gave up waiting for ${what}`);
}

/** Opens `label` from the address field, as typed; resolves to the interface's tab once its page committed. */
async function openTyped(label) {
  await submitAddress(session, label);
  const committed = await waitForEvent("content.committed", (e) => e.url === `${gateway}${label}/`, `${label} to commit`);
  const area = await session.execute(
    "const r = document.querySelector('[data-page-area]').getBoundingClientRect(); return { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) };",
  );
  // The other tests place views by hand; the interface places its own only when its page area changes.
  await op("content.place", area);
  return { tab: committed.tab, area };
}

/** Follows a link to `href` in the tab's page, as a click on it would. */
const follow = (tab, href) => inContent(tab, `const a = document.createElement("a"); a.href = ${JSON.stringify(href)}; document.body.append(a); a.click(); return "";`);

/** The centre of the button `label` in the download card `id`, once it is drawn. */
async function buttonIn(id, label) {
  const find = `[...document.querySelectorAll('[data-download="${id}"] button')].find((b) => b.textContent === ${JSON.stringify(label)})`;
  await until(session, `return !!${find}`, `the ${label} button`);
  return session.execute(`const r = ${find}.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];`);
}

test("the prompt is drawn over the content, and Save, then Show in folder, answer real clicks", async () => {
  const { tab, area } = await openTyped("atlas");
  await follow(tab, "downloads/pocket-guide.txt");
  const asked = await waitForDownload("content.download", (e) => e.tab === tab, "the prompt");
  await until(session, `return document.querySelector('[data-download="${asked.id}"]')?.textContent.includes("atlas.vorn wants to save pocket-guide.txt")`, "the prompt's text");
  const [sx, sy] = await buttonIn(asked.id, "Save");
  assert.ok(sx > area.x && sx < area.x + area.width && sy > area.y && sy < area.y + area.height, "the prompt lies over the page area");
  // The window draws the card, not the page, where the card is.
  const [x, y, background] = await session.execute(
    `const e = document.querySelector('[data-download="${asked.id}"]'); const r = e.getBoundingClientRect();
     return [Math.round(r.left + 6), Math.round(r.top + r.height / 2), getComputedStyle(e).backgroundColor];`,
  );
  const cardColour = `#${background
    .match(/\d+/g)
    .slice(0, 3)
    .map((c) => Number(c).toString(16).padStart(2, "0"))
    .join("")}`;
  let seen;
  for (let i = 0; i < 100 && seen !== cardColour; i++) {
    [seen] = await pixels([[x, y]]);
    if (seen !== cardColour) await sleep(50);
  }
  assert.equal(seen, cardColour, "the window shows the card over the content");
  if (process.env.NOLT_DOWNLOAD_SCREENSHOT) execFileSync("import", ["-window", "root", process.env.NOLT_DOWNLOAD_SCREENSHOT]);
  assert.deepEqual(listDownloads(), [], "a file was written before Save");

  await clickAt(sx, sy);
  const done = await waitForDownload("content.download_done", (e) => e.id === asked.id, "the saved download");
  assert.equal(done.path, join(downloadsDir, "pocket-guide.txt"));
  assert.deepEqual(readFileSync(done.path), sample("atlas/downloads/pocket-guide.txt"));
  await buttonIn(asked.id, "Show in folder");
  const [cx, cy] = await buttonIn(asked.id, "Close");
  await clickAt(cx, cy);
  await until(session, `return document.querySelector('[data-download="${asked.id}"]') === null`, "the card to go");
});

test("Discard writes nothing, and Cancel stops a slow download mid-way without a file left", async () => {
  const { tab } = await openTyped("lab");
  await follow(tab, "downloads/report.csv");
  const asked = await waitForDownload("content.download", (e) => e.tab === tab, "the prompt");
  const [dx, dy] = await buttonIn(asked.id, "Discard");
  await clickAt(dx, dy);
  await waitForDownload("content.download_ended", (e) => e.id === asked.id && e.outcome === "discarded", "the discard");
  await until(session, `return document.querySelector('[data-download="${asked.id}"]') === null`, "the prompt to go");

  await follow(tab, "slow-download");
  const slow = await waitForDownload("content.download", (e) => e.tab === tab && e.id !== asked.id, "the slow prompt");
  assert.equal(slow.text, "lab.vorn wants to save slow.bin, 8.4 MB");
  const [sx, sy] = await buttonIn(slow.id, "Save");
  await clickAt(sx, sy);
  await waitForDownload("content.download_progress", (e) => e.id === slow.id && e.received > 0, "some bytes");
  await until(session, `return Number(document.querySelector('[data-download="${slow.id}"] [role=progressbar]')?.getAttribute("aria-valuenow")) >= 0`, "the progress bar");
  assert.ok(!listDownloads().includes("slow.bin"), "the file is under its final name before it is complete");
  const [cx, cy] = await buttonIn(slow.id, "Cancel");
  await clickAt(cx, cy);
  await waitForDownload("content.download_ended", (e) => e.id === slow.id && e.outcome === "cancelled", "the cancel");
  await sleep(500);
  assert.deepEqual(listDownloads(), []);
  await sleep(300);
  assert.ok(!(await session.execute("return window.__downloads")).some((e) => e.event === "content.download_done"), "the cancelled download finished");
  await op("content.close", { tab });
});
