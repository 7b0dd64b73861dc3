// The real app's start-up, read from its NOLT_TRACE=1 timeline: the page's
// report that its interface is drawn reaches the shell, and the frame that
// shows the interface is the first frame the build drew: it does not wait
// for the interface's script.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { test } from "node:test";

import { APP } from "./webdriver.mjs";

// Runs the app on a session bus of its own (so no other instance can take
// the launch) until `done` holds for its standard error, then stops it.
async function traceOfStart(done, limitMs = 30_000) {
  const child = spawn("dbus-run-session", ["--", APP], {
    env: { ...process.env, NOLT_TRACE: "1", NOLT_AUTOMATION: "" },
    stdio: ["ignore", "ignore", "pipe"],
    detached: true,
  });
  let stderr = "";
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (chunk) => (stderr += chunk));
  try {
    for (const start = Date.now(); !done(stderr) && Date.now() - start < limitMs;) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  } finally {
    process.kill(-child.pid, "SIGTERM");
  }
  return stderr;
}

/** The time of each phase of the timeline, by name. */
function phases(trace) {
  const at = new Map();
  for (const [, ms, name] of trace.matchAll(/^\[trace\]\s+([\d.]+) ms {2}(.+)$/gm)) at.set(name, Number(ms));
  return at;
}

test("the frame that shows the interface is the window's first once the page drew its chrome", async () => {
  const trace = await traceOfStart((text) => text.includes("interface painted"));
  const at = phases(trace);
  for (const phase of ["load finished", "chrome frame", "first paint", "interface painted"]) {
    assert.ok(at.has(phase), `"${phase}" missing from:\n${trace}`);
  }
  assert.ok(at.get("chrome frame") <= at.get("interface painted"), trace);
  assert.ok(at.get("load finished") <= at.get("interface painted"), trace);
});

test("the frame that shows the interface comes before the interface's script runs", async () => {
  const trace = await traceOfStart((text) => text.includes("chrome rendered"));
  const at = phases(trace);
  for (const phase of ["chrome frame", "page script started", "chrome rendered"]) {
    assert.ok(at.has(phase), `"${phase}" missing from:\n${trace}`);
  }
  assert.ok(at.get("chrome frame") < at.get("page script started"), trace);
});
