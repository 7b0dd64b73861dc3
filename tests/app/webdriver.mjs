// A small W3C WebDriver client over the built-in fetch, and the processes
// the app tests need: the sample registry, WebKitWebDriver and the app.
// Whatever is started here is stopped when the test file's process ends.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import net from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { startRegistry as startSampleRegistry, stopWithThisProcess } from "../../tools/nolt-registry/start.mjs";

export const APP = process.env.NOLT_APP;
export const REGISTRY = process.env.NOLT_REGISTRY_BIN;

export async function freePort() {
  const server = net.createServer();
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const { port } = server.address();
  server.close();
  await once(server, "close");
  return port;
}

// The sample registry, when the tier found one: { base, stop } or null.
export function startRegistry() {
  return REGISTRY ? startSampleRegistry({ binary: REGISTRY }) : Promise.resolve(null);
}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  async command(method, path, body) {
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
    return json.value;
  }

  execute(script, ...args) {
    return this.command("POST", "/execute/sync", { script, args });
  }

  // `script` is the body of an async function; its resolved value is returned
  // as {ok}, a rejection as {error} (the rejection reason as text).
  run(script, ...args) {
    return this.command("POST", "/execute/async", {
      script: `const done = arguments[arguments.length - 1];
        (async (...args) => { ${script} })(...Array.from(arguments).slice(0, -1))
          .then((ok) => done({ ok: ok === undefined ? null : ok }),
                (error) => done({ error: typeof error === "string" ? error : String(error && error.message || error) }));`,
      args,
    });
  }

  // Calls a command through the page's shell host; {ok} or {error}.
  invoke(command, args = {}) {
    return this.run("return window.__NOLT__.invoke(args[0], args[1]);", command, args);
  }

  async delete() {
    await fetch(`${this.base}/session/${this.id}`, { method: "DELETE" }).catch(() => undefined);
  }
}

// A home folder of its own for an app started without one: the window keeps
// its tabs there, and a test must neither find the tabs of another nor
// leave its own in the real home. Removed when the test file's process ends.
function freshHome() {
  const home = mkdtempSync(join(tmpdir(), "nolt-app-home-"));
  process.on("exit", () => rmSync(home, { recursive: true, force: true }));
  return home;
}

// The environment of an app whose every folder (data, settings, cache) is under `home`.
export function homeEnv(home) {
  return { HOME: home, XDG_DATA_HOME: join(home, "data"), XDG_CONFIG_HOME: join(home, "config"), XDG_CACHE_HOME: join(home, "cache") };
}

// Waits until the interface is up with its address field.
export function untilInterface(session) {
  return until(session, "return !!(window.__NOLT__ && document.querySelector('input[aria-label=\"Address\"]'))", "the interface");
}

// Starts WebKitWebDriver, which starts the app with `env`, and opens a session.
export async function startApp(env, args = []) {
  if (!env.HOME) env = { ...env, HOME: freshHome() };
  const port = await freePort();
  // A process group of its own, so that killing the driver also ends the
  // app it started: one left running after a failed test would hold the
  // single-instance name, and every later launch would hand over to it.
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: { ...process.env, ...env, NOLT_AUTOMATION: "1" },
    stdio: ["ignore", "pipe", "inherit"],
    detached: true,
  });
  driver.kill = (signal = "SIGTERM") => {
    try {
      process.kill(-driver.pid, signal);
      return true;
    } catch {
      return false; // the group is gone already
    }
  };
  stopWithThisProcess(driver);
  const base = `http://127.0.0.1:${port}`;
  try {
    for (let attempt = 0; ; attempt++) {
      try {
        const status = await (await fetch(`${base}/status`)).json();
        if (status.value?.ready) break;
      } catch {
        // not listening yet
      }
      if (attempt > 200) throw new Error("WebKitWebDriver did not come up");
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const response = await fetch(`${base}/session`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({
        capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: APP, args } } },
      }),
    });
    const json = await response.json();
    if (!response.ok) throw new Error(`new session: ${JSON.stringify(json)}`);
    return { driver, session: new Session(base, json.value.sessionId) };
  } catch (error) {
    driver.kill();
    throw error;
  }
}

// Waits (polling the page) until `predicate` (a script body returning a
// truth) holds; fails after `limit` tries.
export async function until(session, predicate, what, limit = 400) {
  for (let i = 0; i < limit; i++) {
    if (await session.execute(predicate)) return;
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  throw new Error(`gave up waiting for ${what}`);
}

// Sends `text` from the address field the way the page sees typing: the
// focus, the value, an input event, then Return.
export async function submitAddress(session, text) {
  await session.execute(
    `const field = document.querySelector('input[aria-label="Address"]');
     field.focus();
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[0]);
     field.dispatchEvent(new Event("input", { bubbles: true }));
     field.form.requestSubmit();`,
    text,
  );
}

// Waits until the interface has taken over the first frame the build drew
// (which already reads "builtin · home") and its home tab has answered.
export async function untilHome(session) {
  await until(session, "return window.__noltFirstFrameClicks !== undefined", "the interface to take over its first frame");
  await until(session, `return document.querySelector("[data-status-line]")?.textContent === "builtin · home"`, "the home tab");
}

// The app started by `app.driver`: WebKitWebDriver's child.
export function appPid(app) {
  const text = readFileSync(`/proc/${app.driver.pid}/task/${app.driver.pid}/children`, "utf8");
  return Number(text.trim().split(" ")[0]);
}

// Gone, or a zombie its parent has not reaped yet: either way it has exited.
export function hasExited(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2).startsWith("Z");
  } catch {
    return true;
  }
}

// Ends the app as a user would: `how` closes its window (by default the
// automation session's close; a signal name kills it instead). Waits until
// the app has exited, so that all it writes as it goes is on disk and none
// of it lands in the next test's files; then ends the driver.
export async function endApp(app, how = () => app.session.command("DELETE", "/window").catch(() => undefined)) {
  const pid = appPid(app);
  if (typeof how === "string") process.kill(pid, how);
  else await how();
  for (let i = 0; i < 400 && !hasExited(pid); i++) await new Promise((resolve) => setTimeout(resolve, 25));
  if (!hasExited(pid)) throw new Error("the app outlived its window");
  await app.session.delete().catch(() => undefined);
  app.driver.kill();
}

export function runApp(args, env) {
  return runProgram(APP, args, env);
}

export async function runProgram(program, args, env) {
  const child = spawn(program, args, { env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "pipe"] });
  let stderr = "";
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const [code] = await once(child, "exit");
  return { code, stderr };
}
