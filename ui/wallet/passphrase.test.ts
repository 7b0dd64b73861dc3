import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { encodeAddress } from './address';
import { fromBase64Url, toBase64Url } from './bytes';
import { parseWalletDocument, type WalletDocumentV2 } from './document';
import { stretchPassphrase, unwrapKey } from './keywrap';
import { checkNewPassphrase, createPassphraseWallet, protectWithPassphrase, unlockPassphraseWallet } from './passphrase';
import { FakeShell, installPage } from './testing';

// The lowest count a stored document may name keeps these tests quick; one
// test uses the count new wallets get.
const QUICK = 100_000;
const PASSPHRASE = 'correct horse battery';

let shell: FakeShell;
beforeEach(() => {
  shell = new FakeShell();
  installPage(shell);
});
afterEach(() => {
  delete (globalThis as Record<string, unknown>).window;
  delete (globalThis as Record<string, unknown>).localStorage;
});

const hex = (bytes: Uint8Array) => Buffer.from(bytes).toString('hex');
const storedDoc = () => parseWalletDocument(shell.file!) as WalletDocumentV2;

describe('checkNewPassphrase', () => {
  it.each<[string, string, string, string | null]>([
    ['ten characters typed twice', 'abcdefghij', 'abcdefghij', null],
    ['nine characters', 'abcdefghi', 'abcdefghi', 'Passphrase must be at least 10 characters'],
    ['empty', '', '', 'Passphrase must be at least 10 characters'],
    ['ten characters outside the BMP', '🔑'.repeat(10), '🔑'.repeat(10), null],
    ['nine characters outside the BMP (18 code units)', '🔑'.repeat(9), '🔑'.repeat(9), 'Passphrase must be at least 10 characters'],
    ['a different repetition', 'abcdefghij', 'abcdefghik', 'Passphrases do not match'],
    ['a repetition with a trailing blank', 'abcdefghij', 'abcdefghij ', 'Passphrases do not match'],
  ])('%s', (_name, passphrase, repeated, refusal) => {
    expect(checkNewPassphrase(passphrase, repeated)).toBe(refusal);
  });
});

describe('a passphrase lock', () => {
  it('stores a version-2 document with the lock keys after txs and nothing secret', async () => {
    const wallet = await createPassphraseWallet(PASSPHRASE, PASSPHRASE);
    const stored = JSON.parse(shell.file!);
    expect(Object.keys(stored)).toEqual(['version', 'passkeyCredId', 'prfSalt', 'keyIv', 'keyEnc', 'address', 'balance', 'createdAt', 'txs', 'lock', 'kdfIterations']);
    expect(stored).toMatchObject({ version: 2, passkeyCredId: '', lock: 'passphrase', kdfIterations: 600000, balance: 0, txs: [] });
    expect(fromBase64Url(stored.prfSalt)).toHaveLength(32);
    // Unwrap independently with the stretched passphrase to learn the key, then look for it.
    const secret = await stretchPassphrase(PASSPHRASE, fromBase64Url(stored.prfSalt)!, 600000);
    const key = (await unwrapKey(stored, secret))!;
    expect(await encodeAddress(key)).toBe(wallet.address);
    for (const secretText of [hex(key), toBase64Url(key), PASSPHRASE, 'horse']) expect(shell.file!.toLowerCase()).not.toContain(secretText.toLowerCase());
    expect(JSON.stringify(wallet)).not.toContain(hex(key));
    // Two stretches at full strength: a busy machine needs more than the default time.
  }, 30_000);

  it('unlocks with the passphrase and refuses a wrong one without changing anything', async () => {
    const created = await createPassphraseWallet(PASSPHRASE, PASSPHRASE, QUICK);
    const before = shell.file;
    for (const wrong of ['correct horse battery ', 'Correct horse battery', '', 'x'.repeat(40)]) {
      await expect(unlockPassphraseWallet(wrong)).rejects.toThrow('Wrong passphrase');
    }
    expect(shell.file).toBe(before);
    const wallet = await unlockPassphraseWallet(PASSPHRASE);
    expect(wallet.address).toBe(created.address);
    expect(await wallet.keyMatchesAddress()).toBe(true);
    expect(shell.file).toBe(before);
  });

  it.each<[string, string, string]>([
    ['too short', 'short', 'Passphrase must be at least 10 characters'],
    ['not repeated the same', 'another passphrase', 'Passphrases do not match'],
  ])('is not created with a passphrase %s', async (_name, repeated, message) => {
    await expect(createPassphraseWallet(repeated === 'short' ? 'short' : PASSPHRASE, repeated, QUICK)).rejects.toThrow(message);
    expect(shell.file).toBeNull();
  });

  it.each<[string, unknown, string]>([
    ['an iteration count below the floor', 1, 'Unsupported passphrase lock'],
    ['an iteration count that would hang', 1e9, 'Unsupported passphrase lock'],
    ['a fractional iteration count', 100000.5, 'Unsupported passphrase lock'],
  ])('refuses a document with %s', async (_name, count, message) => {
    await createPassphraseWallet(PASSPHRASE, PASSPHRASE, QUICK);
    shell.file = shell.file!.replace(/"kdfIterations": \d+/, `"kdfIterations": ${count}`);
    await expect(unlockPassphraseWallet(PASSPHRASE)).rejects.toThrow(message);
  });

  it.each<[string, () => Promise<unknown>, string]>([
    ['no document', async () => undefined, 'no light wallet — create one'],
    [
      'a passkey-locked document',
      async () => {
        await createPassphraseWallet(PASSPHRASE, PASSPHRASE, QUICK);
        shell.file = shell.file!.replace(/,\s*"lock"[^}]*/, '\n');
      },
      'This wallet is locked with a passkey',
    ],
  ])('refuses to unlock %s', async (_name, arrange, message) => {
    await arrange();
    await expect(unlockPassphraseWallet(PASSPHRASE)).rejects.toThrow(message);
  });

  it('locks a version-1 wallet with a passphrase, keeping its address, balance and records', async () => {
    const key = Uint8Array.from({ length: 32 }, (_, i) => 7 * i);
    const v1 = {
      version: 1,
      passkeyCredId: 'Y3JlZA',
      keyHex: hex(key),
      address: await encodeAddress(key),
      balance: 40,
      createdAt: '2024-05-01T00:00:00.000Z',
      txs: [{ id: 'demo_00000000', kind: 'demo', at: '2024-05-01T00:00:00.000Z', amount: 40, memo: 'demo credit · this device only' }],
    };
    shell.file = JSON.stringify(v1);
    await expect(protectWithPassphrase(PASSPHRASE, 'mismatch!!', QUICK)).rejects.toThrow('Passphrases do not match');
    const wallet = await protectWithPassphrase(PASSPHRASE, PASSPHRASE, QUICK);
    expect(wallet.address).toBe(v1.address);
    expect(storedDoc()).toMatchObject({ version: 2, lock: 'passphrase', address: v1.address, balance: 40, createdAt: v1.createdAt, txs: v1.txs });
    expect(shell.file).not.toContain(hex(key));
    expect(shell.file).not.toContain('keyHex');
    const reopened = await unlockPassphraseWallet(PASSPHRASE);
    expect(await reopened.keyMatchesAddress()).toBe(true);
    await expect(protectWithPassphrase(PASSPHRASE, PASSPHRASE, QUICK)).rejects.toThrow('This wallet already has a lock');
  });
});
