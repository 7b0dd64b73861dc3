// Large answers that arrive after a quiet spell: the window has to take
// them however long the registry kept it waiting, and go on answering.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startRegistry as startSampleRegistry } from "../../tools/nolt-registry/start.mjs";
import { REGISTRY, startApp, until } from "./webdriver.mjs";

// About 1.6 MB of computes, answered after 10.5 s: longer than WebKit keeps
// an idle script context, inside the client's 12 s time-out. Three calls, with
// the page's own start-up requests, stay well within the sample registry's eight
// server threads, so none waits for another's delay.
const COMPUTES = 6000;
const DELAY_SECONDS = 10.5;
const CALLS = 3;

let registry;
let app;
let session;

before(async () => {
  if (!REGISTRY) return;
  registry = await startSampleRegistry({ binary: REGISTRY, computes: COMPUTES, fault: `delay=${DELAY_SECONDS}` });
  app = await startApp({ VORN_REGISTRY_URL: registry.base });
  session = app.session;
  await until(session, "return document.readyState === 'complete'", "the page to load");
});

after(async () => {
  await session?.delete();
  app?.driver.kill();
  await registry?.stop();
});

test(`${CALLS} large snapshots answered after ${DELAY_SECONDS} s reach the page and the window still answers`, async (t) => {
  if (!REGISTRY) return t.skip("nolt-registry was not built");
  const result = await session.run(
    `const calls = Array.from({ length: args[0] }, () =>
       window.__NOLT__.invoke("registry_snapshot", {}).then(
         (snapshot) => ({ computes: snapshot.computes.length, last: snapshot.computes.at(-1)?.name }),
         (error) => ({ error: String(error) })));
     return Promise.all(calls);`,
    CALLS,
  );
  assert.ok(result.ok, result.error);
  assert.equal(result.ok.length, CALLS);
  for (const reply of result.ok) {
    assert.deepEqual(reply, { computes: COMPUTES, last: `compute${String(COMPUTES - 1).padStart(5, "0")}` });
  }
  const status = await session.invoke("browser_status");
  assert.ok(status.ok, status.error);
  assert.equal(status.ok.product, "NOLT");
});
