import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { encodeAddress } from './address';
import { OpenWallet, parseWalletDocument, type WalletDocument } from './document';
import { creditDemo, readAmount, reviewRefusal, sendFromWallet, sendRefusal } from './ledger';
import { BROWSER_STORAGE_KEY } from './storage';
import { FakeShell, installPage } from './testing';

const OTHER = 'vorn01q0u8ck475892mzyjp3aakp48qf3z2fgpu2ayp2n';
const key = Uint8Array.from({ length: 32 }, (_, i) => i);
let own: string;
let shell: FakeShell;

async function walletWith(balance: number): Promise<OpenWallet> {
  own = await encodeAddress(key);
  const doc = parseWalletDocument(
    JSON.stringify({ version: 2, passkeyCredId: 'Y3JlZA', prfSalt: 'c2FsdA', keyIv: 'aXY', keyEnc: 'ZW5j', address: own, balance, createdAt: 'now', txs: [] }),
  ) as WalletDocument;
  return new OpenWallet(doc, key);
}
const stored = () => JSON.parse(shell.file!) as { balance: number; txs: Record<string, unknown>[] };

beforeEach(() => {
  shell = new FakeShell();
  installPage(shell);
});
afterEach(() => {
  delete (globalThis as Record<string, unknown>).window;
  delete (globalThis as Record<string, unknown>).localStorage;
});

describe('sendRefusal', () => {
  it.each<[string, string | 'own' | 'OWN', number, string | null]>([
    ['a good send', OTHER, 1, null],
    ['exactly the balance', OTHER, 10, null],
    ['the balance plus half the tolerance', OTHER, 10 + 0.5e-12, null],
    ['the balance plus a cent', OTHER, 10.01, 'Insufficient VORN on this device'],
    ['zero', OTHER, 0, 'Amount must be positive'],
    ['a negative amount', OTHER, -1, 'Amount must be positive'],
    ['not a number', OTHER, Number.NaN, 'Amount must be positive'],
    ['infinity', OTHER, Number.POSITIVE_INFINITY, 'Amount must be positive'],
    ['a bad address', 'vorn01nope', 1, 'Invalid vorn0 address'],
    ['a bad address and a bad amount', 'vorn01nope', -1, 'Invalid vorn0 address'],
    ['a bad amount to itself', 'own', 0, 'Amount must be positive'],
    ['too much to itself', 'own', 11, 'Insufficient VORN on this device'],
    ['itself', 'own', 1, 'Cannot send to yourself'],
    ['itself in capitals', 'OWN', 1, 'Cannot send to yourself'],
  ])('%s', async (_name, recipient, amount, refusal) => {
    const wallet = await walletWith(10);
    const to = recipient === 'own' ? own : recipient === 'OWN' ? ` ${own.toUpperCase()} ` : recipient;
    expect(sendRefusal(wallet.balance, wallet.address, to, amount)).toBe(refusal);
  });
});

describe('sendFromWallet', () => {
  it('records the send, lowers the balance and saves', async () => {
    const wallet = await walletWith(10);
    const after = await sendFromWallet(wallet, OTHER.toUpperCase(), 2.5, '  lunch  ');
    expect(after.balance).toBe(7.5);
    expect(wallet.balance).toBe(10);
    expect(stored().balance).toBe(7.5);
    const [tx] = stored().txs;
    expect(Object.keys(tx)).toEqual(['id', 'kind', 'at', 'amount', 'counterparty', 'memo']);
    expect(tx).toMatchObject({ kind: 'send', amount: 2.5, counterparty: OTHER, memo: 'lunch' });
    expect(tx.id).toMatch(/^send_[0-9a-f]{8}$/);
    expect(tx.at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(await after.keyMatchesAddress()).toBe(true);
  });

  it.each<[string, string | undefined]>([
    ['absent', undefined],
    ['empty', ''],
    ['blank', '   '],
  ])('leaves the memo key out when the memo is %s', async (_name, memo) => {
    await sendFromWallet(await walletWith(10), OTHER, 1, memo);
    expect(Object.keys(stored().txs[0])).not.toContain('memo');
  });

  it.each<[number, number]>([
    [10, 0],
    [10 + 0.5e-12, 10 - (10 + 0.5e-12)],
  ])('sends %d of a balance of 10', async (amount, left) => {
    const after = await sendFromWallet(await walletWith(10), OTHER, amount);
    expect(after.balance).toBe(left);
    expect(after.balance).toBeLessThanOrEqual(0);
  });

  it('refuses without touching the stored document', async () => {
    const wallet = await walletWith(10);
    await expect(sendFromWallet(wallet, OTHER, 10.01)).rejects.toThrow('Insufficient VORN on this device');
    expect(shell.file).toBeNull();
  });
});

describe('creditDemo', () => {
  it('keeps the last 200 of 205 credits and the whole balance', async () => {
    let wallet = await walletWith(0);
    const ids: string[] = [];
    for (let i = 0; i < 205; i++) {
      wallet = await creditDemo(wallet);
      ids.push(wallet.doc.txs.at(-1)!.id);
    }
    expect(wallet.balance).toBe(2562.5);
    expect(wallet.doc.txs).toHaveLength(200);
    expect(wallet.doc.txs.map((tx) => tx.id)).toEqual(ids.slice(5));
    expect(stored().txs).toHaveLength(200);
    expect(stored().balance).toBe(2562.5);
    const tx = stored().txs[0];
    expect(Object.keys(tx)).toEqual(['id', 'kind', 'at', 'amount', 'memo']);
    expect(tx).toMatchObject({ kind: 'demo', amount: 12.5, memo: 'demo credit · this device only' });
    expect(tx.id).toMatch(/^demo_[0-9a-f]{8}$/);
  });

  it('credits another amount when given one', async () => {
    const wallet = await creditDemo(await walletWith(1), 3);
    expect(wallet.balance).toBe(4);
  });

  it('keeps the document in browser storage outside the shell', async () => {
    const storage = installPage();
    const wallet = await creditDemo(await walletWith(0));
    expect(JSON.parse(storage.getItem(BROWSER_STORAGE_KEY)!).balance).toBe(wallet.balance);
  });
});

describe('review checks of the send form', () => {
  it.each<[string, string, string, string | null]>([
    ['a good send', OTHER, '5', null],
    ['upper case with blanks around it', `  ${OTHER.toUpperCase()}  `, '5', null],
    ['the whole balance', OTHER, '10', null],
    ['exponent notation', OTHER, '1e1', null],
    ['more than the balance, however little', OTHER, String(10 + 1e-12), 'Not enough VORN on this device'],
    ['more than the balance', OTHER, '10.5', 'Not enough VORN on this device'],
    ['an empty amount', OTHER, '', 'Enter a positive amount'],
    ['zero', OTHER, '0', 'Enter a positive amount'],
    ['a negative amount', OTHER, '-2', 'Enter a positive amount'],
    ['text', OTHER, 'five', 'Enter a positive amount'],
    ['a number with trailing text', OTHER, '5 VORN', 'Enter a positive amount'],
    ['infinity', OTHER, 'Infinity', 'Enter a positive amount'],
    ['a bad address', 'vorn01qqqq', '5', 'Enter a valid vorn0 address (starts with vorn01…)'],
    ['a bad address and no amount', '', '', 'Enter a valid vorn0 address (starts with vorn01…)'],
  ])('%s', (_name, recipient, amount, refusal) => {
    expect(reviewRefusal(10, recipient, amount)).toBe(refusal);
  });

  it.each<[string, number]>([
    ['1e2', 100],
    ['', 0],
    [' 2.5 ', 2.5],
    ['0x10', 16],
  ])('reads %j as %d', (text, value) => {
    expect(readAmount(text)).toBe(value);
  });
});
