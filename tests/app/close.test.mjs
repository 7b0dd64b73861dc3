// Closing the window ends the process at once, even while registry calls
// hang on a registry that never answers: their transfers are cancelled
// instead of waited out. A launch that comes while the window is on its way
// out is not lost: it starts the next window itself.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { readdir, readFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import net from "node:net";
import { after, test } from "node:test";

import { APP, homeEnv, startApp, until, untilHome } from "./webdriver.mjs";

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
let late;
const home = mkdtempSync(join(tmpdir(), "nolt-close-"));

after(() => {
  app?.driver.kill();
  registry?.close();
  late?.kill("SIGKILL");
  rmSync(home, { recursive: true, force: true });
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

test("a launch while the window closes waits for it to go, then opens a window of its own with its address", async () => {
  app.driver.kill();
  app = await startApp({ NOLT_SINGLE_INSTANCE: "1", ...homeEnv(home) });
  const { session } = app;
  await untilHome(session);
  const [first] = await childrenOf(app.driver.pid);
  // The interface takes its time over the close, as it may with many tabs to write.
  await session.execute(`window.__NOLT__.on("window.closing", () => new Promise((resolve) => setTimeout(resolve, 1500)));`);
  void session.command("DELETE", "/window").catch(() => undefined);
  await new Promise((r) => setTimeout(r, 200));
  assert.ok(!(await hasExited(first)), "the window closed before the launch could reach it");

  late = spawn(APP, ["vorn://late.vorn/"], {
    env: { ...process.env, ...homeEnv(home), NOLT_AUTOMATION: "", NOLT_SINGLE_INSTANCE: "" },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  late.stderr.on("data", (chunk) => (stderr += chunk));
  const exited = once(late, "exit");
  // Once the old window is gone the launch is the window: its tabs, the
  // address among them, reach the file that keeps them.
  const file = join(home, ".vorn", "browser", "session.json");
  const kept = () => {
    try {
      return readFileSync(file, "utf8");
    } catch {
      return "";
    }
  };
  for (let i = 0; i < 600 && !((await hasExited(first)) && kept().includes("late.vorn")); i++) {
    if (late.exitCode !== null) break;
    await new Promise((r) => setTimeout(r, 25));
  }
  assert.equal(late.exitCode, null, `the launch ended (${late.exitCode}) instead of opening a window: ${stderr}`);
  assert.ok(await hasExited(first), "the closing window stayed");
  assert.match(kept(), /late\.vorn/, "the launch's address did not open in its window");
  late.kill("SIGTERM");
  await exited;
});
