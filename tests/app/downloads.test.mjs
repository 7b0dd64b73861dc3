// Downloads from realm content in the real window: nothing is written
// before the user says Save in the interface, a saved file lands in the
// download folder ($HOME/Downloads here: the test's HOME has no XDG user
// folders) with the realm's bytes and never over another file, Discard and
// Cancel leave no file, a page gets one prompt at a time, and a closed tab
// takes its download with it. The slow download comes from a small gateway
// of this file's own that sends part of a file and then waits to be told.
import assert from "node:assert/strict";
import { once } from "node:events";
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { after, beforeEach, test } from "node:test";

import { home, inContent, op, openRealm, session, sleep } from "./content-harness.mjs";
import { until } from "./webdriver.mjs";

const SAMPLES = new URL("../../samples/realms/", import.meta.url);
const downloadsDir = join(home, "Downloads");
const listDownloads = () => (existsSync(downloadsDir) ? readdirSync(downloadsDir).sort() : []);

// ---- a gateway with one slow realm ---------------------------------------------

const SLOW_SIZE = 4 * 1024 * 1024;
const SLOW_FIRST = 256 * 1024;
let slowServer;
let slowGateway;
let releaseSlow = () => {};

// Set up by the first test: the harness's own start-up runs first.
async function setUp() {
  slowServer = createServer((req, res) => {
    if (req.url === "/gw/slow/") {
      res.writeHead(200, { "Content-Type": "text/html" });
      res.end('<!doctype html><title>Slow</title><a id="big" href="downloads/big.bin">big</a>');
      return;
    }
    if (req.url === "/gw/slow/downloads/big.bin") {
      res.writeHead(200, {
        "Content-Type": "application/octet-stream",
        "Content-Length": String(SLOW_SIZE),
        "Content-Disposition": 'attachment; filename="big.bin"',
      });
      res.write(Buffer.alloc(SLOW_FIRST, 7));
      // The rest only once the test says so (or never).
      releaseSlow = () => res.end(Buffer.alloc(SLOW_SIZE - SLOW_FIRST, 7));
      req.on("close", () => (releaseSlow = () => {}));
      return;
    }
    res.writeHead(404).end();
  });
  slowServer.listen(0, "127.0.0.1");
  await once(slowServer, "listening");
  slowGateway = `http://127.0.0.1:${slowServer.address().port}/gw/`;
  await session.execute(`
    window.__downloads = [];
    for (const name of ["content.download", "content.download_refused", "content.download_progress",
                        "content.download_done", "content.download_ended"]) {
      window.__NOLT__.on(name, (payload) => window.__downloads.push({ ...payload, event: name }));
    }`);
}

after(async () => {
  releaseSlow();
  slowServer?.closeAllConnections();
  slowServer?.close();
});

beforeEach(async () => {
  for (let i = 0; !session && i < 1200; i++) await sleep(25);
  await until(session, "return Array.isArray(window.__content)", "the harness's start");
  if (!slowServer) await setUp();
  rmSync(downloadsDir, { recursive: true, force: true });
  await session.execute("window.__downloads = []");
});

const downloadEvents = () => session.execute("return window.__downloads");

async function waitForDownload(name, predicate = () => true, what = name) {
  for (let i = 0; i < 400; i++) {
    const found = (await downloadEvents()).find((e) => e.event === name && predicate(e));
    if (found) return found;
    await sleep(25);
  }
  const seen = await session.execute("return JSON.stringify([window.__downloads, window.__content.map((e) => e.name)])");
  throw new Error(`gave up waiting for ${what}; saw ${seen}`);
}

/** Follows the link `selector` in the tab's page as a click would. */
const follow = (tab, selector) => inContent(tab, `document.querySelector(${JSON.stringify(selector)}).click(); return "";`);

async function openSlow() {
  const tab = `slow${Date.now()}`;
  const base = `${slowGateway}slow/`;
  await op("content.open", { tab, label: "slow", base, gateway: slowGateway, url: base, mode: "push" });
  await until(session, `return window.__NOLT__ !== undefined`, "the interface");
  for (let i = 0; i < 400; i++) {
    if ((await inContent(tab, "return document.title").catch(() => "")) === "Slow") break;
    await sleep(25);
  }
  await op("content.show", { tab });
  return tab;
}

const sample = (path) => readFileSync(new URL(path, SAMPLES));

// ---- the shell's side -----------------------------------------------------------

test("nothing is written while the prompt waits; Save writes the realm's bytes", async () => {
  const tab = await openRealm("atlas", "about.html");
  await follow(tab, 'a[href="downloads/pocket-guide.txt"]');
  const asked = await waitForDownload("content.download", (e) => e.tab === tab, "the prompt");
  const bytes = sample("atlas/downloads/pocket-guide.txt");
  assert.equal(asked.name, "pocket-guide.txt");
  // The gateway compresses text: the length it announces is not the file's, so no size is told.
  assert.equal(asked.size, null);
  assert.equal(asked.text, "atlas.vorn wants to save pocket-guide.txt");
  await sleep(300);
  assert.deepEqual(listDownloads(), [], "a file was written before the user agreed");

  const saved = await op("content.download_save", { id: asked.id });
  assert.equal(saved.path, join(downloadsDir, "pocket-guide.txt"));
  const done = await waitForDownload("content.download_done", (e) => e.id === asked.id, "the saved download");
  assert.equal(done.path, saved.path);
  assert.deepEqual(readFileSync(done.path), bytes);
  assert.deepEqual(listDownloads(), ["pocket-guide.txt"]);
  // The page stays where it was.
  assert.equal(await inContent(tab, "return location.pathname.endsWith('about.html') ? 'yes' : 'no'"), "yes");
  await op("content.close", { tab });
});

test("Discard writes nothing", async () => {
  const tab = await openRealm("lab", "links.html");
  await follow(tab, 'a[href="downloads/report.csv"]');
  const asked = await waitForDownload("content.download", (e) => e.tab === tab, "the prompt");
  await assert.rejects(op("content.download_reveal", { id: asked.id }), /is not saved/);
  await assert.rejects(op("content.download_cancel", { id: asked.id }), /is not being saved/);
  await op("content.download_discard", { id: asked.id });
  const ended = await waitForDownload("content.download_ended", (e) => e.id === asked.id, "the end");
  assert.equal(ended.outcome, "discarded");
  await sleep(300);
  assert.deepEqual(listDownloads(), []);
  await assert.rejects(op("content.download_save", { id: asked.id }), /not waiting/);
  await op("content.close", { tab });
});

test("a name that exists gets the next number, and the old file is kept", async () => {
  mkdirSync(downloadsDir, { recursive: true });
  writeFileSync(join(downloadsDir, "report.csv"), "mine\n");
  writeFileSync(join(downloadsDir, "report (1).csv.part"), "someone else's part\n");
  const tab = await openRealm("lab", "links.html");
  await follow(tab, 'a[href="downloads/report.csv"]');
  const asked = await waitForDownload("content.download", (e) => e.tab === tab, "the prompt");
  const saved = await op("content.download_save", { id: asked.id });
  assert.equal(saved.name, "report (2).csv");
  const done = await waitForDownload("content.download_done", (e) => e.id === asked.id, "the saved download");
  assert.equal(done.name, "report (2).csv");
  assert.deepEqual(readFileSync(done.path), sample("lab/downloads/report.csv"));
  assert.equal(readFileSync(join(downloadsDir, "report.csv"), "utf8"), "mine\n");
  assert.deepEqual(listDownloads(), ["report (1).csv.part", "report (2).csv", "report.csv"]);
  await op("content.close", { tab });
});

test("a second download while the prompt waits is refused and writes nothing", async () => {
  const tab = await openRealm("lab", "links.html");
  await follow(tab, 'a[href="downloads/report.csv"]');
  const first = await waitForDownload("content.download", (e) => e.tab === tab, "the first prompt");
  await follow(tab, 'a[href="downloads/report.csv"]');
  const refused = await waitForDownload("content.download_refused", (e) => e.tab === tab, "the refusal");
  assert.notEqual(refused.id, first.id);
  assert.match(refused.text, /^lab\.vorn asked to save report\.csv while another download was waiting/);
  assert.equal((await downloadEvents()).filter((e) => e.event === "content.download").length, 1, "a second prompt");
  // The first still waits, and is the only one saved.
  await op("content.download_save", { id: first.id });
  await waitForDownload("content.download_done", (e) => e.id === first.id, "the first download");
  await sleep(300);
  assert.deepEqual(listDownloads(), ["report.csv"]);
  await op("content.close", { tab });
});

test("Cancel mid-way leaves no file under the name, nor a part", async () => {
  const tab = await openSlow();
  await follow(tab, "#big");
  const asked = await waitForDownload("content.download", (e) => e.tab === tab, "the prompt");
  assert.equal(asked.text, "slow.vorn wants to save big.bin, 4.2 MB");
  await op("content.download_save", { id: asked.id });
  await waitForDownload("content.download_progress", (e) => e.id === asked.id && e.received >= SLOW_FIRST, "some bytes");
  // WebKit holds the part's name and writes the bytes so far beside it, under a name of its own.
  const midway = listDownloads();
  assert.ok(midway.length > 0 && midway.every((name) => name.startsWith("big.bin.part")), midway.join());
  await op("content.download_cancel", { id: asked.id });
  const ended = await waitForDownload("content.download_ended", (e) => e.id === asked.id, "the end");
  assert.equal(ended.outcome, "cancelled");
  releaseSlow();
  await sleep(500);
  assert.deepEqual(listDownloads(), []);
  await op("content.close", { tab });
});

test("closing the tab cancels its download", async () => {
  const tab = await openSlow();
  await follow(tab, "#big");
  const asked = await waitForDownload("content.download", (e) => e.tab === tab, "the prompt");
  await op("content.download_save", { id: asked.id });
  await waitForDownload("content.download_progress", (e) => e.id === asked.id && e.received >= SLOW_FIRST, "some bytes");
  await op("content.close", { tab });
  const ended = await waitForDownload("content.download_ended", (e) => e.id === asked.id, "the end");
  assert.equal(ended.outcome, "closed");
  releaseSlow();
  await sleep(500);
  assert.deepEqual(listDownloads(), []);
});
