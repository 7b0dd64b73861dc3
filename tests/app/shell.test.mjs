// The real app under WebKitWebDriver: embedded page, command bridge,
// content-security policy, access table, second launches and the window's size.
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { after, before, test } from "node:test";

import { runApp, runProgram, startApp, startRegistry, until } from "./webdriver.mjs";

let registry;
let app;
let session;

before(async () => {
  registry = await startRegistry();
  app = await startApp(
    {
      // The second-launch test needs the app on the session bus.
      NOLT_SINGLE_INSTANCE: "1",
      ...(registry ? { VORN_REGISTRY_URL: registry.base } : {}),
    },
    ["--some-option", "VORN://Launch.vorn/path?q=1", "https://example.com/"],
  );
  session = app.session;
  await until(session, "return document.readyState === 'complete'", "the page to load");
});

after(async () => {
  await session?.delete();
  app?.driver.kill();
  await registry?.stop();
});

test("the window shows the embedded page from the app's origin", async () => {
  assert.equal(await session.command("GET", "/url"), "nolt://localhost/index.html");
  assert.equal(await session.command("GET", "/title"), "NOLT");
  const page = await session.execute(`return {
    root: document.getElementById("root") !== null,
    theme: document.documentElement.getAttribute("data-theme"),
    host: typeof window.__NOLT__,
  };`);
  assert.equal(page.root, true);
  // Set by the inline theme script, which runs only if the policy carries its hash.
  assert.match(page.theme ?? "", /^(light|dark)$/);
  assert.equal(page.host, "object");
});

test("documents carry the policy and unknown paths are 404", async () => {
  const result = await session.run(`
    const page = await fetch("/index.html");
    const missing = await fetch("/no/such/file.js");
    const icon = await fetch("/favicon.svg");
    return { csp: page.headers.get("content-security-policy"), type: page.headers.get("content-type"),
             missing: missing.status, iconType: icon.headers.get("content-type") };`);
  assert.ok(result.ok, result.error);
  // The two inline scripts, the theme's and the first frame's, by their hashes.
  assert.match(result.ok.csp, /^default-src 'self' 'sha256-[A-Za-z0-9+/]+=*' 'sha256-[A-Za-z0-9+/]+=*'; img-src 'self' data: https:; /);
  assert.match(result.ok.csp, /; connect-src 'self' https:\/\/\S+ http:\/\/localhost:\* ipc: http:\/\/ipc\.localhost$/);
  assert.equal(result.ok.type, "text/html; charset=utf-8");
  assert.equal(result.ok.missing, 404);
  assert.equal(result.ok.iconType, "image/svg+xml");
});

test("a synchronous command round-trips", async () => {
  const ok = await session.invoke("normalize_url", { input: "Garage" });
  assert.equal(ok.ok.scheme, "vorn");
  assert.equal(ok.ok.host, "garage.vorn");
  assert.deepEqual(await session.invoke("normalize_url", { input: "   " }), { error: "empty address" });
});

test("an asynchronous command round-trips", async () => {
  const terms = await session.invoke("list_terms", {});
  assert.ok(Array.isArray(terms.ok), JSON.stringify(terms));
  assert.ok(
    terms.ok.some((record) => record.term === "nolt"),
    JSON.stringify(terms.ok),
  );
});

test("replies find their calls when sync and async ones are in flight together", async () => {
  const result = await session.run(`
    const inputs = ["alpha", "bravo", "charlie", "delta", "echo", "foxtrot"];
    const calls = inputs.map((input, i) => i % 2
      ? window.__NOLT__.invoke("list_terms", {}).then((terms) => ({ input, terms: terms.length }))
      : window.__NOLT__.invoke("normalize_url", { input }).then((url) => ({ input, host: url.host })));
    return Promise.all(calls);`);
  assert.ok(result.ok, result.error);
  for (const [i, reply] of result.ok.entries()) {
    if (i % 2) assert.ok(reply.terms >= 1);
    else assert.equal(reply.host, `${reply.input}.vorn`);
  }
});

test("the bridge refuses unknown commands and bad arguments before running them", async () => {
  const unknown = await session.invoke("browser_config", {});
  assert.ok(unknown.error && unknown.error.length > 0, JSON.stringify(unknown));
  const wrongType = await session.invoke("list_computes", { availableOnly: "true" });
  assert.ok(wrongType.error && wrongType.error.includes("availableOnly"), JSON.stringify(wrongType));
});

test("a fetch to a foreign origin is blocked by the policy", async () => {
  const result = await session.run(`
    const violations = [];
    document.addEventListener("securitypolicyviolation", (e) => violations.push(e.blockedURI));
    let outcome = "fetched";
    try { await fetch("https://example.com/blocked"); } catch (e) { outcome = "rejected"; }
    await new Promise((r) => setTimeout(r, 0));
    return { outcome, violations };`);
  assert.ok(result.ok, result.error);
  assert.equal(result.ok.outcome, "rejected");
  assert.ok(
    result.ok.violations.some((uri) => uri.startsWith("https://example.com")),
    JSON.stringify(result.ok),
  );
});

test("the access table refuses shell calls outside it and allows those in it", async () => {
  const refused = await session.invoke("shell:window.set_title", { title: "pwned" });
  assert.match(refused.error ?? "", /window\.set_title is not allowed/);
  const close = await session.invoke("shell:window.close", {});
  assert.match(close.error ?? "", /not allowed/);
  assert.deepEqual(await session.invoke("shell:window.title", {}), { ok: "NOLT" });
  const opener = await session.invoke("shell:opener.open_url", { url: "file:///etc/passwd" });
  assert.match(opener.error ?? "", /not allowed/);
  assert.equal(typeof (await session.invoke("shell:window.is_maximized", {})).ok, "boolean");
});

test("the page cannot leave the app's origin", async () => {
  const result = await session.run(`
    const link = document.createElement("a");
    link.href = "https://example.com/elsewhere";
    document.body.append(link);
    link.click();
    link.remove();
    // A refused navigation leaves this document in place; a second round
    // trip through the shell orders us after the policy decision.
    await window.__NOLT__.invoke("shell:window.title", {});
    await new Promise((r) => setTimeout(r, 200));
    return location.href;`);
  assert.deepEqual(result, { ok: "nolt://localhost/index.html" });
});

test("the page can read the addresses the app was started with", async () => {
  // Only the vorn: argument, its scheme in the standard lower-case form.
  assert.deepEqual(await session.invoke("shell:deep_link.get_current", {}), { ok: ["vorn://Launch.vorn/path?q=1"] });
});

test("without a display the app says so in one line and exits non-zero", async () => {
  const result = await runApp([], { DISPLAY: "", WAYLAND_DISPLAY: "", NOLT_AUTOMATION: "" });
  assert.notEqual(result.code, 0);
  assert.equal(result.stderr, "error while running NOLT browser: cannot open a display\n");
});

test("a second launch hands its vorn: arguments to the running app once and exits 0", async () => {
  await session.run(`
    window.__opened = [];
    window.__NOLT__.on("nolt://open", (payload) => window.__opened.push(payload));
    await window.__NOLT__.invoke("shell:event.listen", { event: "nolt://open" });`);
  const env = { NOLT_AUTOMATION: "", NOLT_SINGLE_INSTANCE: "" };
  // Options only: nothing is delivered.
  assert.equal((await runApp(["--verbose"], env)).code, 0);
  const second = await runApp(["VORN://shop.vorn/", "https://example.com/", " vorn://dropped.vorn/"], env);
  assert.equal(second.code, 0);
  // A marker launch after it: once its event is in, every earlier one is too.
  assert.equal((await runApp(["vorn://marker.vorn/"], env)).code, 0);
  await until(session, "return window.__opened.length >= 2", "the deep-link events");
  assert.deepEqual(await session.execute("return window.__opened"), [{ urls: ["VORN://shop.vorn/"] }, { urls: ["vorn://marker.vorn/"] }]);
});

test("a double press on a drag region toggles maximise; elsewhere it does not", async (t) => {
  if (process.env.NOLT_TEST_WM !== "1") return t.skip("no window manager to maximise the window");
  const doublePress = (attr) =>
    session.run(
      `
    const el = document.createElement("div");
    if (args[0]) el.setAttribute(args[0], "");
    document.body.append(el);
    el.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0, detail: 2 }));
    el.remove();`,
      attr,
    );
  const maximized = async () => (await session.invoke("shell:window.is_maximized", {})).ok;
  const waitFor = async (wanted) => {
    for (let i = 0; i < 400 && (await maximized()) !== wanted; i++) await new Promise((r) => setTimeout(r, 25));
    return maximized();
  };
  assert.equal(await maximized(), false);
  await doublePress("");
  // Plain elements ask nothing of the window: a round trip later it is still as it was.
  await session.invoke("shell:window.title", {});
  assert.equal(await maximized(), false);
  await doublePress("data-nolt-drag-region");
  assert.equal(await waitFor(true), true);
  await doublePress("data-nolt-drag-region");
  assert.equal(await waitFor(false), false);
  // Restored, the page gets its own size back: it reaches the page a moment
  // after the window's state changes.
  await until(session, "return window.innerWidth === 1180 && window.innerHeight === 780", "the restored size");
});

test("the window opens at 1180 × 780 with the page reaching its top edge", async () => {
  const inner = await session.execute("return [window.innerWidth, window.innerHeight]");
  assert.deepEqual(inner, [1180, 780]);
  assert.deepEqual(await session.invoke("shell:window.inner_size", {}), { ok: { width: 1180, height: 780 } });
});

test("the window cannot be made smaller than 720 × 480", async () => {
  await session.command("POST", "/window/rect", { width: 300, height: 200 });
  await until(session, "return window.innerWidth !== 1180 || window.innerHeight !== 780", "the resize");
  const inner = await session.execute("return [window.innerWidth, window.innerHeight]");
  assert.deepEqual(inner, [720, 480]);
});

test("xdg-open hands a vorn: address to the running app through the installed .desktop file", async (t) => {
  const prefix = process.env.NOLT_INSTALL_PREFIX;
  if (!prefix) return t.skip("no private install (run through scripts/tiers/40-app)");
  const desktop = await readFile(`${prefix}/share/applications/com.vorn.nolt.desktop`, "utf8");
  assert.match(desktop, /^MimeType=x-scheme-handler\/vorn;$/m);
  assert.match(desktop, /^Exec=nolt %U$/m);
  const home = await mkdtemp(`${tmpdir()}/nolt-xdg-`);
  const env = {
    NOLT_AUTOMATION: "",
    NOLT_SINGLE_INSTANCE: "",
    PATH: `${prefix}/bin:${process.env.PATH}`,
    XDG_DATA_HOME: `${home}/data`,
    XDG_CONFIG_HOME: `${home}/config`,
    XDG_DATA_DIRS: `${prefix}/share:/usr/share`,
    XDG_CURRENT_DESKTOP: "",
  };
  try {
    assert.equal((await runProgram("xdg-mime", ["default", "com.vorn.nolt.desktop", "x-scheme-handler/vorn"], env)).code, 0);
    await session.execute("window.__opened = []");
    const opened = await runProgram("xdg-open", ["vorn://garage.vorn/"], env);
    assert.equal(opened.code, 0, opened.stderr);
    await until(session, "return window.__opened.length >= 1", "the xdg-open event");
    assert.deepEqual(await session.execute("return window.__opened"), [{ urls: ["vorn://garage.vorn/"] }]);
  } finally {
    await rm(home, { recursive: true, force: true });
  }
});
