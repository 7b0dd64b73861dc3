// Answers the shell gives some time after the call came (the asynchronous
// commands): many large ones one after another, several at once, and one
// meant for a page that has since been reloaded. Each call settles with its
// own answer, and no answer stays in memory once the page has it.
import assert from "node:assert/strict";
import { readdir, readFile } from "node:fs/promises";
import http from "node:http";
import { after, before, describe, test } from "node:test";

import { startRegistry as startSampleRegistry } from "../../tools/nolt-registry/start.mjs";
import { REGISTRY, startApp, until } from "./webdriver.mjs";

// About 1.6 MB of computes; the sample registry marks half of them available.
const COMPUTES = 6000;
const AVAILABLE = COMPUTES / 2;
const MIB = 1024 * 1024;

async function childrenOf(pid) {
  const children = [];
  for (const task of await readdir(`/proc/${pid}/task`).catch(() => [])) {
    const text = await readFile(`/proc/${pid}/task/${task}/children`, "utf8").catch(() => "");
    children.push(...text.split(" ").filter(Boolean).map(Number));
  }
  return children;
}

async function treeOf(pid) {
  const below = await Promise.all((await childrenOf(pid)).map(treeOf));
  return [pid, ...below.flat()];
}

// Anonymous resident memory in bytes: what the process itself holds, not
// the shared libraries and fonts that are resident or not.
async function rssAnon(pid) {
  const status = await readFile(`/proc/${pid}/status`, "utf8").catch(() => "");
  const match = /^RssAnon:\s+(\d+) kB/m.exec(status);
  return match ? Number(match[1]) * 1024 : 0;
}

// The app is WebKitWebDriver's child; its web processes are below it.
async function appProcess(driver) {
  for (const pid of await childrenOf(driver.pid)) {
    if ((await readFile(`/proc/${pid}/comm`, "utf8").catch(() => "")).trim() === "nolt") return pid;
  }
  throw new Error("the app process was not found under WebKitWebDriver");
}

async function memoryOf(nolt) {
  const tree = await treeOf(nolt);
  const sizes = await Promise.all(tree.map(rssAnon));
  return { app: sizes[0], tree: sizes.reduce((sum, size) => sum + size, 0) };
}

const FIGURES_SHOWN = "!!document.querySelector('[data-footer-figures]')?.textContent.includes('computes')";
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const mib = (bytes) => `${(bytes / MIB).toFixed(1)} MiB`;

// The sample registry behind a gate: the answer to a realm's entity request
// waits, once the realm is held, until the test lets it go.
async function gatedRegistry(upstream) {
  const gates = new Map(); // realm -> { seen, release, open }
  const gate = (realm) => {
    if (!gates.has(realm)) {
      let open;
      const opened = new Promise((resolve) => (open = resolve));
      gates.set(realm, { seen: false, opened, open });
    }
    return gates.get(realm);
  };
  const server = http.createServer(async (request, response) => {
    const answer = await fetch(upstream + request.url).catch(() => null);
    const body = answer ? Buffer.from(await answer.arrayBuffer()) : Buffer.alloc(0);
    const realm = new URL(request.url, upstream).searchParams.get("realm");
    if (realm !== null && gates.has(realm)) {
      gate(realm).seen = true;
      await gate(realm).opened;
    }
    response.writeHead(answer?.status ?? 502, { "Content-Type": answer?.headers.get("content-type") ?? "text/plain" });
    response.end(body);
  });
  server.listen(0, "127.0.0.1");
  await new Promise((resolve) => server.once("listening", resolve));
  return {
    base: `http://127.0.0.1:${server.address().port}`,
    hold: (realm) => void gate(realm),
    seen: (realm) => gates.get(realm)?.seen === true,
    release: (realm) => gate(realm).open(),
    close() {
      for (const { open } of gates.values()) open();
      server.closeAllConnections();
      server.close();
    },
  };
}

describe("answers settled later", () => {
  let registry;
  let gated;
  let app;
  let session;

  before(async () => {
    if (!REGISTRY) return;
    registry = await startSampleRegistry({ binary: REGISTRY, computes: COMPUTES });
    gated = await gatedRegistry(registry.base);
    app = await startApp({ VORN_REGISTRY_URL: gated.base });
    session = app.session;
    await until(session, "return document.readyState === 'complete' && !!window.__NOLT__", "the page to load");
  });

  after(async () => {
    await session?.delete();
    app?.driver.kill();
    gated?.close();
    await registry?.stop();
  });

  // A leak check, not a speed test: before the fix each answer stayed in
  // the app process whole, so the growth was the bytes sent; a quarter of
  // that leaves room for the allocators' own slack. One call at a time,
  // and first: answers made in parallel leave freed memory behind that a
  // leak would fill unseen. The slack is about the same however many
  // answers go by, a leak grows with them: enough calls keep the two apart.
  test("large answers delivered later are not kept once the page has them", async (t) => {
    if (!REGISTRY) return t.skip("nolt-registry was not built");
    const CALLS = 24;
    const nolt = await appProcess(app.driver);
    const deliver = (calls) =>
      session.run(
        `let bytes = 0;
         for (let call = 0; call < args[0]; call++) {
           const reply = await window.__NOLT__.invoke("registry_snapshot", {});
           if (reply.computes.length !== args[1]) throw "a snapshot came back short";
           bytes += JSON.stringify(reply).length;
         }
         return bytes;`,
        calls,
        COMPUTES,
      );
    // A few calls first, so the allocators' pools and the page's code are
    // warm before the baseline is read: after a single one the network
    // thread's and the workers' arenas may not have reached the size they
    // keep, and their growth to it would pass for a leak.
    const warm = await deliver(4);
    assert.ok(warm.ok, warm.error);
    await pause(1500);
    const baseline = await memoryOf(nolt);
    const sent = await deliver(CALLS);
    assert.ok(sent.ok, sent.error);
    await pause(1500);
    const now = await memoryOf(nolt);
    const growth = { app: now.app - baseline.app, tree: now.tree - baseline.tree };
    const report = `${CALLS} answers, ${mib(sent.ok)} sent; app ${mib(baseline.app)} -> ${mib(now.app)}, ` + `with its web processes ${mib(baseline.tree)} -> ${mib(now.tree)}`;
    t.diagnostic(report);
    assert.ok(growth.app < sent.ok / 4, `the app kept its answers: ${report}`);
    // The web processes' script heaps give memory back when they collect,
    // which a busy machine puts off: half of what was sent still tells a
    // window that keeps every answer from one that does not.
    assert.ok(growth.tree < sent.ok / 2, `the window kept its answers: ${report}`);
  });

  // Made at once and all answered later, each
  // call must settle with its own answer: the page reduces every answer to
  // what tells the cases apart.
  const ALL_STATUSES = ["available", "busy", "offline"];
  const concurrent = [
    {
      name: "registry snapshot",
      call: ["registry_snapshot", {}],
      want: { computes: COMPUTES, statuses: ALL_STATUSES, peers: true, raw: null },
    },
    {
      name: "available computes",
      call: ["list_computes", { availableOnly: true }],
      want: { computes: AVAILABLE, statuses: ["available"], peers: false, raw: null },
    },
    {
      name: "term garage",
      call: ["parse_term", { input: "garage" }],
      want: { computes: null, statuses: null, peers: false, raw: "garage" },
    },
    {
      name: "all computes",
      call: ["list_computes", { availableOnly: false }],
      want: { computes: COMPUTES, statuses: ALL_STATUSES, peers: false, raw: null },
    },
    {
      name: "term kitchen",
      call: ["parse_term", { input: "kitchen" }],
      want: { computes: null, statuses: null, peers: false, raw: "kitchen" },
    },
  ];

  test("calls answered later at the same time each settle with their own answer", async (t) => {
    if (!REGISTRY) return t.skip("nolt-registry was not built");
    const result = await session.run(
      `const traits = (reply) => ({
         computes: reply?.computes?.length ?? null,
         statuses: reply?.computes ? [...new Set(reply.computes.map((c) => c.status))].sort() : null,
         peers: Array.isArray(reply?.peers),
         raw: reply?.parsed?.raw ?? null,
       });
       return Promise.all(args[0].map(([command, callArgs]) =>
         window.__NOLT__.invoke(command, callArgs).then(traits, (error) => ({ error: String(error) }))));`,
      concurrent.map(({ call }) => call),
    );
    assert.ok(result.ok, result.error);
    for (const [index, { name, want }] of concurrent.entries()) {
      assert.deepEqual(result.ok[index], want, `${name}: settled with another answer`);
    }
  });
  // The old page's call is still waiting on the registry when the page is
  // reloaded; its answer comes while the new page's own call waits, and
  // must go nowhere: the new call settles with its own answer.
  test("a reloaded page gets its own answer, not the one its predecessor was waiting for", async (t) => {
    if (!REGISTRY) return t.skip("nolt-registry was not built");
    gated.hold("oldpage");
    gated.hold("newpage");
    const old = await session.run(
      `window.__NOLT__.invoke("realm_badges", { realm: "oldpage" }).catch(() => undefined);
       window.__oldPage = true;
       return null;`,
    );
    assert.ok(old.ok === null, old.error);
    for (let i = 0; i < 200 && !gated.seen("oldpage"); i++) await pause(25);
    assert.ok(gated.seen("oldpage"), "the old page's call never reached the registry");
    await session.execute("location.reload(); return null;");
    await until(session, `return !window.__oldPage && !!window.__NOLT__ && ${FIGURES_SHOWN}`, "the reloaded page", 2400);
    const started = await session.run(
      `window.__newCall = window.__NOLT__.invoke("realm_badges", { realm: "newpage" }).then(
         (marks) => ({ realm: marks.realm }), (error) => ({ error: String(error) }));
       return null;`,
    );
    assert.ok(started.ok === null, started.error);
    for (let i = 0; i < 200 && !gated.seen("newpage"); i++) await pause(25);
    gated.release("oldpage");
    await pause(1000);
    gated.release("newpage");
    const result = await session.run("return window.__newCall;");
    assert.ok(result.ok, result.error);
    assert.deepEqual(result.ok, { realm: "newpage" });
  });
});
