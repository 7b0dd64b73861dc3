// Closing the window ends the process at once, even while registry calls
// hang on a registry that never answers: their transfers are cancelled
// instead of waited out.
import assert from "node:assert/strict";
import { once } from "node:events";
import { readdir, readFile } from "node:fs/promises";
import net from "node:net";
import { after, test } from "node:test";

import { startApp, until } from "./webdriver.mjs";

const PENDING = 20;
const EXIT_LIMIT_MS = 500;

// Accepts connections and never says a word; counts complete requests.
async function silentRegistry() {
  const sockets = new Set();
  let requests = 0;
  const server = net.createServer((socket) => {
    sockets.add(socket);
    let head = "";
    socket.on("data", (chunk) => {
      if (head.includes("\r\n\r\n")) return;
      head += chunk;
      if (head.includes("\r\n\r\n")) requests++;
    });
    socket.on("error", () => undefined);
    socket.on("close", () => sockets.delete(socket));
  });
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    requests: () => requests,
    close() {
      for (const socket of sockets) socket.destroy();
      server.close();
    },
  };
}

// The app is WebKitWebDriver's child.
async function childrenOf(pid) {
  const children = [];
  for (const task of await readdir(`/proc/${pid}/task`)) {
    const text = await readFile(`/proc/${pid}/task/${task}/children`, "utf8").catch(() => "");
    children.push(...text.split(" ").filter(Boolean).map(Number));
  }
  return children;
}

// Gone, or a zombie its parent has not reaped yet: either way it has exited.
async function hasExited(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, "utf8").catch(() => null);
  return stat === null || stat.slice(stat.lastIndexOf(")") + 2).startsWith("Z");
}

let registry;
let app;

after(() => {
  app?.driver.kill();
  registry?.close();
});

test(`the window closes and the process exits within ${EXIT_LIMIT_MS} ms with ${PENDING} calls pending`, async () => {
  registry = await silentRegistry();
  app = await startApp({ VORN_REGISTRY_URL: registry.url });
  const { session } = app;
  await until(session, "return document.readyState === 'complete' && typeof window.__NOLT__ === 'object'", "the page");
  const [pid] = await childrenOf(app.driver.pid);
  assert.ok(pid, "the app process was not found under WebKitWebDriver");

  const before = registry.requests();
  await session.execute(`
    for (let i = 0; i < ${PENDING}; i++) window.__NOLT__.invoke("registry_snapshot", {}).catch(() => undefined);`);
  for (let i = 0; i < 400 && registry.requests() < before + PENDING; i++) await new Promise((r) => setTimeout(r, 25));
  assert.ok(registry.requests() >= before + PENDING, `only ${registry.requests() - before} calls reached the registry`);

  // The reply comes once the window is gone; from then on the clock runs.
  await session.command("DELETE", "/window").catch(() => undefined);
  const closed = performance.now();
  while (!(await hasExited(pid)) && performance.now() - closed < 15_000) await new Promise((r) => setTimeout(r, 5));
  const took = performance.now() - closed;
  assert.ok(await hasExited(pid), "the process outlived its window");
  assert.ok(took <= EXIT_LIMIT_MS, `the process took ${Math.round(took)} ms to exit after its window closed`);
});
