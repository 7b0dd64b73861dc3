// Hostile calls through the real bridge: every command
// with wrong types, nulls, huge strings, deep nesting and out-of-range
// numbers, and names the table does not have. Every call must be answered
// with an {ok} or {error} envelope, and afterwards the window must still
// answer browser_status. The argument text is sent raw, as a page script
// could, so it also reaches the native JSON reader unfiltered.
//
// NOLT_HOSTILE_REPORT=1 prints every call with its answer.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { freePort, startApp, until } from "./webdriver.mjs";

const COMMANDS = {
  navigate: ["input"],
  set_name: ["label", "origin"],
  list_names: [],
  remove_name: ["label"],
  list_terms: [],
  parse_term: ["input"],
  detect_term: ["input"],
  realm_badges: ["realm"],
  normalize_url: ["input"],
  list_computes: ["availableOnly"],
  register_term: ["term", "handler", "description", "origin"],
  browser_status: [],
  unregister_term: ["term"],
  registry_snapshot: [],
  light_wallet_info: [],
  light_wallet_load: [],
  light_wallet_save: ["json"],
  light_wallet_wipe: [],
  light_wallet_reveal: [],
  get_settings: [],
  set_gateway: ["url"],
};

const HUGE = "\u{1F600}x".repeat(300_000); // about 1.5 MB of text
const DEPTH = 200_000;
const deep = "[".repeat(DEPTH) + "]".repeat(DEPTH);
const objectOf = (keys, valueText) => `{${keys.map((key) => `${JSON.stringify(key)}:${valueText}`).join(",")}}`;

// [label, command name, raw argument text]
function hostileCalls() {
  const calls = [];
  for (const [name, keys] of Object.entries(COMMANDS)) {
    const every = keys.length > 0 ? keys : ["input"];
    const values = {
      number: "7",
      "out-of-range number": "1e400",
      "negative out-of-range number": "-1e400",
      "big integer": "18446744073709551616123",
      array: "[]",
      object: '{"nested":{"deeper":[null]}}',
      null: "null",
      "string with NUL": '"a\\u0000b"',
      "lone surrogate": '"\\ud800"',
      "huge string": JSON.stringify(HUGE),
      "deep nesting": deep,
    };
    for (const [kind, valueText] of Object.entries(values)) {
      calls.push([`${name} with ${kind} for every key`, name, objectOf(every, valueText)]);
    }
    // Well-typed keys beside a deeply nested extra one.
    const typed = Object.fromEntries(keys.map((key) => [key, key === "availableOnly" ? true : "garage"]));
    calls.push([`${name} with a deeply nested extra key`, name, JSON.stringify(typed).replace(/^\{/, `{"junk":${deep},`)]);
    calls.push([`${name} with arguments that are not an object`, name, "[1,2,3]"]);
    calls.push([`${name} with arguments that are not JSON`, name, '{"input": tru']);
  }
  calls.push(["light_wallet_save of an out-of-range number", "light_wallet_save", '{"json":"[1e400]"}']);
  calls.push(["light_wallet_save of deep nesting", "light_wallet_save", JSON.stringify({ json: deep })]);
  calls.push(["set_name with a huge label", "set_name", JSON.stringify({ label: HUGE, origin: "o" })]);
  calls.push(["remove_name of a huge label", "remove_name", JSON.stringify({ label: HUGE })]);
  calls.push(["set_gateway of a huge address", "set_gateway", JSON.stringify({ url: `https://gw.test/${HUGE}` })]);
  calls.push(["a name cut by NUL", "normalize_url\u0000junk", '{"input":"garage"}']);
  calls.push(["an empty name", "", "{}"]);
  calls.push(["a name in another case", "Browser_Status", "{}"]);
  // The page's own reports share the bridge: their arguments are as open to a page script.
  calls.push(["a drawn interface reported with a time that is not a number", "page:interface_shown", '{"at":"soon"}']);
  calls.push(["the early keys asked for with arguments that are not an object", "page:early_keys", "[1,2,3]"]);
  calls.push(["a trace phase outside a traced run", "page:trace", '{"phase":"x","at":1}']);
  calls.push(["a page report the window does not take", "page:nothing", "{}"]);
  calls.push(["a name with a trailing space", "browser_status ", "{}"]);
  calls.push(["a not-command operation", "browser_config", "{}"]);
  calls.push(["a huge name", "x".repeat(1_000_000), "{}"]);
  calls.push(["a shell operation with a NUL", "shell:window.title\u0000", "{}"]);
  return calls;
}

const home = mkdtempSync(join(tmpdir(), "nolt-hostile-"));
// light_wallet_reveal runs many times here: its opener must open nothing.
const fakeBin = join(home, "bin");
mkdirSync(fakeBin);
writeFileSync(join(fakeBin, "xdg-open"), "#!/bin/sh\nexit 0\n", { mode: 0o755 });
let app;
let session;

before(async () => {
  // A closed port: every registry call fails at once.
  const closed = await freePort();
  app = await startApp({
    HOME: home,
    XDG_DATA_HOME: join(home, "data"),
    PATH: `${fakeBin}:${process.env.PATH}`,
    VORN_REGISTRY_URL: `http://127.0.0.1:${closed}`,
  });
  session = app.session;
  await until(session, "return document.readyState === 'complete' && !!window.__NOLT__", "the page to load");
});

after(async () => {
  await session?.delete();
  app?.driver.kill();
  rmSync(home, { recursive: true, force: true });
});

// Sends one raw call and answers the decoded envelope.
const SEND = `
  const [name, text] = args;
  const reply = await (await fetch("ipc://localhost/" + encodeURIComponent(name), {
    method: "POST", headers: { "Content-Type": "text/plain" }, body: text })).text();
  const envelope = JSON.parse(reply);
  return { keys: Object.keys(envelope), error: envelope.error ?? null,
           ok: envelope.ok === undefined ? null : JSON.stringify(envelope.ok).slice(0, 160) };`;

test("hostile calls are all answered and leave the window working", { timeout: 240_000 }, async () => {
  const answers = [];
  for (const [label, name, text] of hostileCalls()) {
    if (process.env.NOLT_HOSTILE_REPORT === "1") console.log(`sending\t${label}`);
    const result = await session.run(SEND, name, text);
    assert.ok(result.ok, `${label}: the call itself failed: ${result.error}`);
    const { keys, error, ok } = result.ok;
    assert.equal(keys.length, 1, `${label}: ${JSON.stringify(keys)}`);
    assert.ok(keys[0] === "ok" || typeof error === "string", `${label}: ${JSON.stringify(result.ok)}`);
    answers.push([label, error === null ? `ok ${ok}` : `error ${error.slice(0, 160)}`]);
  }
  if (process.env.NOLT_HOSTILE_REPORT === "1") {
    for (const [label, answer] of answers) console.log(`${label}\t${answer}`);
  }
  const answerOf = (label) => answers.find(([l]) => l === label)[1];
  assert.match(answerOf("light_wallet_save of an out-of-range number"), /^error invalid wallet json: .*number overflow/);
  assert.ok(answerOf("a name cut by NUL").startsWith("error command normalize_url\u0000junk not found"));
  assert.match(answerOf("a shell operation with a NUL"), /^error .*not allowed/);
  assert.equal(answerOf("a drawn interface reported with a time that is not a number"), "ok null");
  assert.equal(answerOf("the early keys asked for with arguments that are not an object"), "ok []");
  assert.equal(answerOf("a trace phase outside a traced run"), "error page report trace is not taken");
  assert.equal(answerOf("a page report the window does not take"), "error page report nothing is not taken");

  const status = await session.run(SEND, "browser_status", "{}");
  assert.ok(status.ok?.ok, JSON.stringify(status));
  assert.match(status.ok.ok, /"product":"NOLT"/);
});
