// The light wallet inside the real window: WebKitGTK offers no passkeys, so
// the panel says so and locks the wallet with a passphrase; the document
// goes through the native wallet file commands into the wallet directory.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startApp, until } from "./webdriver.mjs";

const PASSPHRASE = "lantern harbour quietly";
const dataHome = mkdtempSync(join(tmpdir(), "nolt-wallet-"));
const walletDir = join(dataHome, "NOLT", "light-wallet");
const walletFile = join(walletDir, "light-wallet.json");

let app;
let session;

const dialog = `document.querySelector('[role="dialog"][aria-label="Light wallet"]')`;
const panelText = () => session.execute(`return ${dialog}?.textContent ?? null;`);
const press = (name) =>
  session.execute(
    `const b = [...${dialog}.querySelectorAll("button")].find((b) => b.textContent === arguments[0]);
     if (!b) return false;
     b.click();
     return true;`,
    name,
  );
const fill = (label, value) =>
  session.execute(
    `const l = [...${dialog}.querySelectorAll("label")].find((l) => l.firstElementChild?.textContent === arguments[0]);
     const input = l.querySelector("input");
     input.value = arguments[1];
     input.dispatchEvent(new Event("input", { bubbles: true }));
     return true;`,
    label,
    value,
  );
const shownAddress = () => session.execute(`return document.querySelector('[data-testid="wallet-address"]')?.textContent ?? null;`);
const alertIs = (text) => `return ${dialog}?.querySelector('[role="alert"]')?.textContent === ${JSON.stringify(text)};`;

before(async () => {
  app = await startApp({ NOLT_SINGLE_INSTANCE: "1", XDG_DATA_HOME: dataHome });
  session = app.session;
  await until(session, `return !!document.querySelector('button[data-wallet-pill]')`, "the balance button");
});

after(async () => {
  await session?.delete();
  app?.driver.kill();
  rmSync(dataHome, { recursive: true, force: true });
});

test("the panel shows the wallet directory and offers a passphrase where passkeys are missing", async () => {
  await session.execute(`document.querySelector('button[data-wallet-pill]').click();`);
  await until(session, `return (${dialog}?.textContent ?? "").includes(${JSON.stringify(walletDir)})`, "the storage box");
  const text = await panelText();
  for (const part of ["Wallet directory", walletDir, "Keys live in a local folder on this computer.", "Open folder…", "Passkeys are not available in this window"]) {
    assert.ok(text.includes(part), part);
  }
  assert.ok(!text.includes("Create with passkey"));
});

test("a passphrase wallet is saved to the wallet file, locked and unlocked", async () => {
  await fill("Passphrase (at least 10 characters)", PASSPHRASE);
  await fill("Repeat passphrase", PASSPHRASE);
  assert.ok(await press("Create with passphrase"));
  await until(session, `return !!document.querySelector('[data-testid="wallet-address"]')`, "the new wallet", 800);
  const address = await shownAddress();
  assert.match(address, /^vorn01q[02-9ac-hj-np-z]{38}$/);

  assert.equal(statSync(walletFile).mode & 0o777, 0o600);
  const saved = readFileSync(walletFile, "utf8");
  const doc = JSON.parse(saved);
  assert.deepEqual(Object.keys(doc), ["version", "passkeyCredId", "prfSalt", "keyIv", "keyEnc", "address", "balance", "createdAt", "txs", "lock", "kdfIterations"]);
  assert.equal(doc.address, address);
  assert.equal(doc.lock, "passphrase");
  assert.equal(saved, JSON.stringify(doc, null, 2));
  assert.ok(!saved.includes(PASSPHRASE) && !saved.includes("harbour"));
  assert.doesNotMatch(saved, /[0-9a-fA-F]{64}/);

  assert.ok(await press("Lock"));
  await until(session, `return !document.querySelector('[data-testid="wallet-address"]')`, "the locked face");
  await fill("Passphrase", "not the passphrase");
  assert.ok(await press("Unlock with passphrase"));
  await until(session, alertIs("Wrong passphrase"), "the refusal", 800);
  assert.equal(readFileSync(walletFile, "utf8"), saved);

  await fill("Passphrase", PASSPHRASE);
  assert.ok(await press("Unlock with passphrase"));
  await until(session, `return !!document.querySelector('[data-testid="wallet-address"]')`, "the unlocked wallet", 800);
  assert.equal(await shownAddress(), address);
  assert.equal(readFileSync(walletFile, "utf8"), saved);
});
