// Browser-mode tests of the light wallet panel in headless Chromium: a
// virtual WebAuthn authenticator with PRF stands in for a platform passkey.
// Screenshots of the panel's faces in both themes go to e2e-out/wallet.
//   node e2e/wallet.mjs         (NOLT_E2E_ONLY=substring runs a subset)

import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { buildUi, launchBrowser, runSuite, serveStatic, startRegistry, UI, withPage } from './harness.mjs';

const OUT = join(UI, 'e2e-out', 'dist-wallet');
const SHOTS = join(UI, 'e2e-out', 'wallet');
const STORAGE_KEY = 'nolt-light-wallet-v1';
// The address of the key 0x00, 0x01, ... 0x1f, and another valid one to send to.
const KNOWN_KEY_HEX = Array.from({ length: 32 }, (_, i) => i.toString(16).padStart(2, '0')).join('');
const KNOWN_ADDRESS = 'vorn01qpyd4ud55ns26r3mxsczmrysmfe52f77yqm73kx';
const OTHER = 'vorn01q0u8ck475892mzyjp3aakp48qf3z2fgpu2ayp2n';
const PASSPHRASE = 'a long enough passphrase';

const registry = await startRegistry();
buildUi(OUT, registry.base);
const site = await serveStatic(OUT);
// Passkeys need a domain for their relying party; an IP address is refused.
const pageUrl = site.url.replace('127.0.0.1', 'localhost');

async function open({ theme = 'dark', webauthn = true } = {}) {
  const b = await launchBrowser({ colorScheme: theme });
  const errors = [];
  b.page.on('pageerror', (e) => errors.push(String(e)));
  await b.page.addInitScript((t) => localStorage.setItem('nolt.theme', t), theme);
  // WebKitGTK has no WebAuthn at all; this is how the page sees that.
  if (!webauthn) await b.page.addInitScript(() => delete window.PublicKeyCredential);
  const cdp = await b.context.newCDPSession(b.page);
  await cdp.send('WebAuthn.enable');
  await b.page.goto(pageUrl);
  await balanceButton(b.page).waitFor();
  return {
    ...b,
    cdp,
    done: async () => {
      await b.close();
      assert.deepEqual(errors, [], 'page errors');
    },
  };
}

async function addAuthenticator(cdp) {
  const { authenticatorId } = await cdp.send('WebAuthn.addVirtualAuthenticator', {
    options: {
      protocol: 'ctap2',
      ctap2Version: 'ctap2_1',
      transport: 'internal',
      hasResidentKey: true,
      hasUserVerification: true,
      isUserVerified: true,
      hasPrf: true,
      automaticPresenceSimulation: true,
    },
  });
  return authenticatorId;
}

const balanceButton = (page) => page.getByRole('button', { name: /^VORN .* light wallet balance/ });
const panel = (page) => page.getByRole('dialog', { name: 'Light wallet' });
const button = (page, name) => panel(page).getByRole('button', { name, exact: true });
const errorLine = (page) => panel(page).getByRole('alert');
const stored = (page) => page.evaluate((k) => localStorage.getItem(k), STORAGE_KEY);
const storedDoc = async (page) => JSON.parse(await stored(page));
const buttonFigure = (page) => balanceButton(page).locator('span').nth(1).textContent();

async function openPanel(page) {
  if ((await balanceButton(page).getAttribute('aria-expanded')) !== 'true') await balanceButton(page).click();
  await panel(page).waitFor();
}

function assertNoSecret(text, ...secrets) {
  assert.doesNotMatch(text, /keyHex/);
  assert.doesNotMatch(text, /[0-9a-fA-F]{64}/, 'a 64-digit hex string in the stored document');
  for (const s of secrets) assert.ok(!text.includes(s), `stored document holds ${s.slice(0, 6)}…`);
}

async function fillSend(page, to, amount, memo = '') {
  await panel(page).getByLabel('To (vorn0 address)').fill(to);
  await panel(page).getByLabel('Amount (VORN)').fill(amount);
  await panel(page).getByLabel('Memo (optional)').fill(memo);
  await button(page, 'Review send →').click();
}

const tests = [];
const test = (name, fn) => tests.push({ name, fn });

test('a passkey wallet: create, receive, demo credit, send, lock, unlock, wipe', () =>
  withPage(open(), async (t) => {
    await addAuthenticator(t.cdp);
    assert.equal(await balanceButton(t.page).textContent(), 'VORN 0');
    assert.equal(await balanceButton(t.page).getAttribute('title'), 'VORN light wallet — send & receive');
    await openPanel(t.page);
    assert.equal(await balanceButton(t.page).getAttribute('aria-expanded'), 'true');
    const box = await panel(t.page).textContent();
    for (const text of ['Wallet directory', 'Browser storage (dev)', 'localStorage', "Keys live in this browser's local storage on this computer."]) assert.ok(box.includes(text), text);
    assert.equal(await panel(t.page).getByText('Open folder…').count(), 0);
    // Nothing in the panel may start a window drag.
    assert.equal(await panel(t.page).locator(':not([data-no-drag])').count(), 0);

    await button(t.page, 'Create with passkey').click();
    const address = await panel(t.page).getByTestId('wallet-address').textContent();
    assert.match(address, /^vorn01q[02-9ac-hj-np-z]{38}$/);
    assert.equal(await buttonFigure(t.page), '0.0000');
    assert.match(await panel(t.page).getByTestId('wallet-balance').textContent(), /^0\.0000\s*VORN$/);
    const doc = await storedDoc(t.page);
    assert.deepEqual(Object.keys(doc), ['version', 'passkeyCredId', 'prfSalt', 'keyIv', 'keyEnc', 'address', 'balance', 'createdAt', 'txs']);
    assert.equal(doc.version, 2);
    assert.equal(doc.address, address);
    assertNoSecret(await stored(t.page));

    await button(t.page, 'Receive').click();
    const qr = panel(t.page).getByAltText('vorn0 receive QR');
    await qr.waitFor();
    assert.match(await qr.getAttribute('src'), /^data:image\/png;base64,/);
    assert.equal(await qr.evaluate((img) => img.naturalWidth), 168);
    assert.ok((await panel(t.page).textContent()).includes(address));
    await t.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(pageUrl).origin });
    await button(t.page, 'Copy address').click();
    assert.equal(await t.page.evaluate(() => navigator.clipboard.readText()), address);
    await button(t.page, '← Back').click();
    assert.equal(await qr.count(), 0);

    await button(t.page, '+ demo 12.5 VORN (this device only)').click();
    await t.page.waitForFunction(() => document.querySelector('[data-testid="wallet-balance"]')?.textContent.startsWith('12.50'));
    assert.equal(await buttonFigure(t.page), '12.50');

    await button(t.page, 'Send').click();
    await fillSend(t.page, OTHER, '20');
    assert.equal(await errorLine(t.page).textContent(), 'Not enough VORN on this device');
    await fillSend(t.page, 'vorn01qqqq', '1');
    assert.equal(await errorLine(t.page).textContent(), 'Enter a valid vorn0 address (starts with vorn01…)');
    await fillSend(t.page, `  ${OTHER.toUpperCase()} `, '2.5', ' coffee ');
    await panel(t.page).getByText('Step 2 of 2 — confirm').waitFor();
    const review = await panel(t.page).textContent();
    for (const text of ['2.5 VORN', OTHER.toUpperCase(), 'coffee', 'Leaves this device’s light wallet. No recovery if wrong.']) assert.ok(review.includes(text), text);
    await button(t.page, 'Confirm send').click();
    await t.page.waitForFunction(() => document.querySelector('[data-testid="wallet-balance"]')?.textContent.startsWith('10.00'));
    const afterSend = await storedDoc(t.page);
    assert.equal(afterSend.balance, 10);
    assert.deepEqual(
      afterSend.txs.map((tx) => tx.kind),
      ['demo', 'send'],
    );
    assert.equal(afterSend.txs[1].counterparty, OTHER);
    assert.equal(afterSend.txs[1].memo, 'coffee');

    await button(t.page, 'Lock').click();
    await button(t.page, 'Unlock with passkey').waitFor();
    assert.equal(await buttonFigure(t.page), '10.00');
    await button(t.page, 'Unlock with passkey').click();
    assert.equal(await panel(t.page).getByTestId('wallet-address').textContent(), address);

    // Escape and a press outside both close the panel.
    await t.page.keyboard.press('Escape');
    await panel(t.page).waitFor({ state: 'detached' });
    await openPanel(t.page);
    await t.page.mouse.click(20, 400);
    await panel(t.page).waitFor({ state: 'detached' });

    await openPanel(t.page);
    let question = null;
    t.page.once('dialog', (d) => ((question = d.message()), d.dismiss()));
    await button(t.page, 'Wipe wallet file').click();
    assert.equal(question, 'Wipe this light wallet file? Keys + vorn0 on this storage path will be gone.');
    assert.notEqual(await stored(t.page), null);
    t.page.once('dialog', (d) => d.accept());
    await button(t.page, 'Wipe wallet file').click();
    await button(t.page, 'Create with passkey').waitFor();
    assert.equal(await stored(t.page), null);
    assert.equal(await buttonFigure(t.page), '0');
  }));

test('another credential cannot unlock the wallet and changes nothing', () =>
  withPage(open(), async (t) => {
    const first = await addAuthenticator(t.cdp);
    await openPanel(t.page);
    await button(t.page, 'Create with passkey').click();
    await panel(t.page).getByTestId('wallet-address').waitFor();
    const original = await stored(t.page);
    // A second authenticator makes a second wallet; its credential is then
    // named in the first wallet's document.
    await t.cdp.send('WebAuthn.removeVirtualAuthenticator', { authenticatorId: first });
    await addAuthenticator(t.cdp);
    await t.page.evaluate((k) => localStorage.removeItem(k), STORAGE_KEY);
    await t.page.reload();
    await openPanel(t.page);
    await button(t.page, 'Create with passkey').click();
    await panel(t.page).getByTestId('wallet-address').waitFor();
    const otherCredential = (await storedDoc(t.page)).passkeyCredId;
    const forged = JSON.stringify({ ...JSON.parse(original), passkeyCredId: otherCredential }, null, 2);
    await t.page.evaluate(([k, v]) => localStorage.setItem(k, v), [STORAGE_KEY, forged]);
    await t.page.reload();
    await openPanel(t.page);
    await button(t.page, 'Unlock with passkey').click();
    assert.equal(await errorLine(t.page).textContent(), 'Passkey unlock failed');
    assert.equal(await stored(t.page), forged);
    assert.equal(await panel(t.page).getByTestId('wallet-address').count(), 0);
  }));

test('a version-1 document shows its balance and is rewritten as version 2 at unlock', () =>
  withPage(open(), async (t) => {
    await addAuthenticator(t.cdp);
    await openPanel(t.page);
    await button(t.page, 'Create with passkey').click();
    await panel(t.page).getByTestId('wallet-address').waitFor();
    const { passkeyCredId } = await storedDoc(t.page);
    const v1 = {
      version: 1,
      passkeyCredId,
      keyHex: KNOWN_KEY_HEX,
      address: KNOWN_ADDRESS,
      balance: 25,
      createdAt: '2024-05-01T00:00:00.000Z',
      txs: [],
      unlocked: true,
    };
    await t.page.evaluate(([k, v]) => localStorage.setItem(k, v), [STORAGE_KEY, JSON.stringify(v1)]);
    await t.page.reload();
    await balanceButton(t.page).waitFor();
    await t.page.waitForFunction(() => document.querySelector('[data-wallet-pill]')?.textContent === 'VORN 25.00');
    await openPanel(t.page);
    await button(t.page, 'Unlock with passkey').click();
    assert.equal(await panel(t.page).getByTestId('wallet-address').textContent(), KNOWN_ADDRESS);
    const doc = await storedDoc(t.page);
    assert.deepEqual(Object.keys(doc), ['version', 'passkeyCredId', 'prfSalt', 'keyIv', 'keyEnc', 'address', 'balance', 'createdAt', 'txs']);
    assert.equal(doc.version, 2);
    assert.equal(doc.balance, 25);
    assertNoSecret(await stored(t.page), KNOWN_KEY_HEX);
    // And the migrated document opens again with the passkey.
    await button(t.page, 'Lock').click();
    await button(t.page, 'Unlock with passkey').click();
    assert.equal(await panel(t.page).getByTestId('wallet-address').textContent(), KNOWN_ADDRESS);
  }));

for (const webauthn of [false, true]) {
  test(`a passphrase wallet ${webauthn ? 'chosen over a passkey' : 'where the page has no WebAuthn'}`, () =>
    withPage(open({ webauthn }), async (t) => {
      await openPanel(t.page);
      if (webauthn) await button(t.page, 'Use a passphrase instead').click();
      else assert.ok((await panel(t.page).textContent()).includes('Passkeys are not available in this window'));
      assert.equal(await button(t.page, 'Create with passkey').count(), 0);
      await panel(t.page).getByLabel('Passphrase (at least 10 characters)').fill('too short');
      await panel(t.page).getByLabel('Repeat passphrase').fill('too short');
      await button(t.page, 'Create with passphrase').click();
      assert.equal(await errorLine(t.page).textContent(), 'Passphrase must be at least 10 characters');
      await panel(t.page).getByLabel('Passphrase (at least 10 characters)').fill(PASSPHRASE);
      await panel(t.page).getByLabel('Repeat passphrase').fill(PASSPHRASE);
      await button(t.page, 'Create with passphrase').click();
      const address = await panel(t.page).getByTestId('wallet-address').textContent();
      const text = await stored(t.page);
      const doc = JSON.parse(text);
      assert.equal(doc.lock, 'passphrase');
      assert.equal(doc.kdfIterations, 600000);
      assert.equal(doc.passkeyCredId, '');
      assertNoSecret(text, PASSPHRASE, 'enough');

      await button(t.page, 'Lock').click();
      const field = panel(t.page).getByLabel('Passphrase', { exact: true });
      await field.fill('a wrong passphrase!');
      await button(t.page, 'Unlock with passphrase').click();
      assert.equal(await errorLine(t.page).textContent(), 'Wrong passphrase');
      assert.equal(await stored(t.page), text);
      assert.equal(await field.inputValue(), '', 'the passphrase is dropped after each attempt');
      await field.fill(PASSPHRASE);
      await field.press('Enter');
      assert.equal(await panel(t.page).getByTestId('wallet-address').textContent(), address);
      assert.equal(await stored(t.page), text);
    }));
}

test('screenshots of the panel faces in both themes', async () => {
  mkdirSync(SHOTS, { recursive: true });
  for (const theme of ['dark', 'light']) {
    await withPage(open({ theme }), async (t) => {
      const shot = (name) => t.page.screenshot({ path: join(SHOTS, `wallet-${name}-${theme}.png`) });
      await addAuthenticator(t.cdp);
      await openPanel(t.page);
      await shot('create');
      await button(t.page, 'Create with passkey').click();
      await panel(t.page).getByTestId('wallet-address').waitFor();
      await button(t.page, '+ demo 12.5 VORN (this device only)').click();
      await t.page.waitForFunction(() => document.querySelector('[data-testid="wallet-balance"]')?.textContent.startsWith('12.50'));
      await shot('main');
      await button(t.page, 'Receive').click();
      await panel(t.page).getByAltText('vorn0 receive QR').waitFor();
      await shot('receive');
      await button(t.page, '← Back').click();
      await button(t.page, 'Send').click();
      await fillSend(t.page, OTHER, '99');
      await errorLine(t.page).waitFor();
      await shot('send-refused');
      await fillSend(t.page, OTHER, '2', 'lunch');
      await panel(t.page).getByText('Step 2 of 2 — confirm').waitFor();
      await shot('confirm');
      await button(t.page, '← Edit').click();
      await button(t.page, '← Back').click();
      await button(t.page, 'Lock').click();
      await button(t.page, 'Unlock with passkey').waitFor();
      await shot('unlock');
    });
    await withPage(open({ theme, webauthn: false }), async (p) => {
      await openPanel(p.page);
      await p.page.screenshot({ path: join(SHOTS, `wallet-passphrase-${theme}.png`) });
    });
  }
});

await runSuite(tests, [site, registry]);
