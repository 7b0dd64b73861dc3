import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { parseWalletDocument, type WalletDocument } from './document';
import { BROWSER_STORAGE_KEY, invokeOrNull, loadStorageInfo, loadWallet, revealWalletFolder, saveWallet, wipeWallet } from './storage';
import { FakeShell, installPage, type MemoryStorage } from './testing';

const STORED = {
  version: 2,
  passkeyCredId: 'Y3JlZA',
  prfSalt: 'c2FsdA',
  keyIv: 'aXY',
  keyEnc: 'ZW5j',
  address: 'vorn01qpyd4ud55ns26r3mxsczmrysmfe52f77yqm73kx',
  balance: 1.5,
  createdAt: '2025-01-31T12:00:00.000Z',
  txs: [],
};
const DOC = parseWalletDocument(JSON.stringify(STORED)) as WalletDocument;
const TEXT = JSON.stringify(STORED, null, 2);

let shell: FakeShell;
let storage: MemoryStorage;
const inShell = () => {
  shell = new FakeShell();
  storage = installPage(shell);
};
const inBrowser = () => {
  storage = installPage();
};

afterEach(() => {
  delete (globalThis as Record<string, unknown>).window;
  delete (globalThis as Record<string, unknown>).localStorage;
});

describe('invokeOrNull', () => {
  beforeEach(inShell);
  it.each<[string, (s: FakeShell) => void, unknown]>([
    ['an answer', () => undefined, '/home/u/.local/share/NOLT/light-wallet'],
    ['a refused command', (s) => s.failing.add('light_wallet_reveal'), null],
  ])('gives %s', async (_name, arrange, expected) => {
    arrange(shell);
    expect(await invokeOrNull('light_wallet_reveal')).toEqual(expected);
  });
  it('gives null without a shell', async () => {
    inBrowser();
    expect(await invokeOrNull('light_wallet_info')).toBeNull();
    expect(await revealWalletFolder()).toBeNull();
  });
});

describe('loadStorageInfo', () => {
  it('answers the native description inside the shell', async () => {
    inShell();
    expect(await loadStorageInfo()).toEqual({ ...shell.info, exists: false });
  });

  it.each<[string, () => void, boolean]>([
    ['no shell, nothing stored', inBrowser, false],
    ['no shell, a stored document', () => (inBrowser(), storage.setItem(BROWSER_STORAGE_KEY, TEXT)), true],
    ['a shell whose info command fails', () => (inShell(), shell.failing.add('light_wallet_info')), false],
  ])('describes the browser storage with %s', async (_name, arrange, exists) => {
    arrange();
    expect(await loadStorageInfo()).toEqual({
      platform: 'web',
      storageKind: 'local',
      storageLabel: 'Browser storage (dev)',
      directory: 'localStorage',
      filePath: 'localStorage:nolt-light-wallet-v1',
      exists,
      icloud: false,
    });
  });
});

describe('saveWallet', () => {
  it('writes two-space JSON to the wallet file and clears the browser copy', async () => {
    inShell();
    storage.setItem(BROWSER_STORAGE_KEY, 'old');
    await saveWallet(DOC);
    expect(shell.file).toBe(TEXT);
    expect(storage.getItem(BROWSER_STORAGE_KEY)).toBeNull();
  });

  it.each<[string, () => void]>([
    ['without a shell', inBrowser],
    ['when the save command fails', () => (inShell(), shell.failing.add('light_wallet_save'))],
  ])('falls back to browser storage %s', async (_name, arrange) => {
    arrange();
    await saveWallet(DOC);
    expect(storage.getItem(BROWSER_STORAGE_KEY)).toBe(TEXT);
  });

  it('fails when neither the file nor the browser storage takes the document', async () => {
    inBrowser();
    storage.failWrites = true;
    await expect(saveWallet(DOC)).rejects.toThrow();
  });
});

describe('loadWallet', () => {
  it.each<[string, () => void, number | null]>([
    ['nothing anywhere', inShell, null],
    ['the wallet file', () => (inShell(), (shell.file = TEXT)), 1.5],
    ['the browser storage without a shell', () => (inBrowser(), storage.setItem(BROWSER_STORAGE_KEY, TEXT)), 1.5],
    ['a damaged file and no browser copy', () => (inShell(), (shell.file = '{"version":2}')), null],
    ['a damaged browser copy', () => (inBrowser(), storage.setItem(BROWSER_STORAGE_KEY, 'nope')), null],
    ['a damaged file and a good browser copy', () => (inShell(), (shell.file = 'nope'), storage.setItem(BROWSER_STORAGE_KEY, TEXT)), 1.5],
  ])('reads %s', async (_name, arrange, balance) => {
    arrange();
    const doc = await loadWallet();
    expect(doc?.balance ?? null).toBe(balance);
  });

  it('moves a browser-stored document into the wallet file', async () => {
    inShell();
    storage.setItem(BROWSER_STORAGE_KEY, TEXT);
    await loadWallet();
    expect(shell.file).toBe(TEXT);
    expect(storage.getItem(BROWSER_STORAGE_KEY)).toBeNull();
  });

  it('prefers the wallet file over a browser copy and leaves the copy alone', async () => {
    inShell();
    shell.file = TEXT;
    const other = TEXT.replace('"balance": 1.5', '"balance": 9');
    storage.setItem(BROWSER_STORAGE_KEY, other);
    expect((await loadWallet())?.balance).toBe(1.5);
    expect(storage.getItem(BROWSER_STORAGE_KEY)).toBe(other);
  });

  it('counts unreachable browser storage as nothing', async () => {
    inBrowser();
    Object.defineProperty(globalThis, 'localStorage', {
      configurable: true,
      get() {
        throw new Error('SecurityError');
      },
    });
    expect(await loadWallet()).toBeNull();
    expect((await loadStorageInfo()).exists).toBe(false);
  });
});

describe('wipeWallet', () => {
  it('deletes the wallet file through the shell', async () => {
    inShell();
    shell.file = TEXT;
    await wipeWallet();
    expect(shell.file).toBeNull();
    expect(await loadWallet()).toBeNull();
  });

  it('deletes the browser copy when there is no shell', async () => {
    inBrowser();
    storage.setItem(BROWSER_STORAGE_KEY, TEXT);
    await wipeWallet();
    expect(storage.getItem(BROWSER_STORAGE_KEY)).toBeNull();
  });
});
