// Naming a realm in the real window: "Name this realm…" calls set_name
// through the shell, the entry lands in the names file under $HOME, and the
// dialog's verdict is the backend's own `navigate` answer.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startApp, startRegistry, until, untilHome } from "./webdriver.mjs";

const home = mkdtempSync(join(tmpdir(), "nolt-names-"));
const namesFile = join(home, ".vorn", "browser", "names.toml");
let registry;
let app;
let session;

const dialog = `document.querySelector('[role="dialog"][aria-labelledby="name-realm-title"]')`;
const nameButton = `[...document.querySelectorAll("header button")].find((b) => b.textContent === "Name this realm…")`;

// Sets a field the way typing does: the value, then an input event.
const typeInto = (selector, value) =>
  session.execute(
    `const field = document.querySelector(arguments[0]);
     field.focus();
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));
     return true;`,
    selector,
    value,
  );

before(async () => {
  registry = await startRegistry();
  app = await startApp({ NOLT_SINGLE_INSTANCE: "1", HOME: home, ...(registry ? { VORN_REGISTRY_URL: registry.base } : {}) });
  session = app.session;
  await untilHome(session);
});

after(async () => {
  await session?.delete();
  app?.driver.kill();
  await registry?.stop();
  rmSync(home, { recursive: true, force: true });
});

test("a realm named from the header lands in the names file", async () => {
  await typeInto('input[aria-label="Address"]', "vorn://weather.vorn/");
  await session.execute(`document.querySelector('input[aria-label="Address"]').form.requestSubmit();`);
  await until(session, `return !!${nameButton}`, "the name action on a realm");

  await session.execute(`${nameButton}.click();`);
  await until(session, `return !!${dialog}?.querySelector("input")`, "the dialog");
  await typeInto("#name-realm-label", "myweather");
  await session.execute(`${dialog}.querySelector("form").requestSubmit();`);
  await until(session, `return !!${dialog}?.querySelector("[data-name-verdict]")`, "the verdict for myweather");
  assert.equal(await session.execute(`return ${dialog}.querySelector("[data-name-verdict]").textContent`), "Typing myweather opens your name.");
  await session.execute(`[...${dialog}.querySelectorAll("button")].find((b) => b.textContent === "Done").click();`);

  // A label a built-in page answers to is refused before saving: Save is not offered.
  await session.execute(`${nameButton}.click();`);
  await until(session, `return !!${dialog}?.querySelector("input")`, "the dialog again");
  await typeInto("#name-realm-label", "help");
  await until(session, `return ${dialog}?.querySelector('button[type="submit"]')?.disabled === true`, "Save withheld for help");
  await session.execute(`${dialog}.querySelector("form").requestSubmit();`);
  assert.equal(await session.execute(`return ${dialog}.querySelector("[data-name-notice]").textContent`), "“help” always opens the built-in help page, so a name of yours would never answer to it.");

  const text = readFileSync(namesFile, "utf8");
  assert.match(text, /^myweather = "vorn:\/\/weather\.vorn\/"$/m);
  assert.doesNotMatch(text, /^help =/m);
});
