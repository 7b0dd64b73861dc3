import { describe, expect, it } from 'vitest';
import { appendRecord, parseWalletDocument, serializeWalletDocument, type WalletDocument, type WalletTx } from './document';

const V2 = {
  version: 2,
  passkeyCredId: 'Y3JlZA',
  prfSalt: 'c2FsdA',
  keyIv: 'aXY',
  keyEnc: 'ZW5j',
  address: 'vorn01qpyd4ud55ns26r3mxsczmrysmfe52f77yqm73kx',
  balance: 12.5,
  createdAt: '2025-01-31T12:00:00.000Z',
  txs: [{ id: 'demo_0123abcd', kind: 'demo', at: '2025-01-31T12:00:01.000Z', amount: 12.5, memo: 'demo credit · this device only' }],
};
const V1 = {
  version: 1,
  passkeyCredId: 'Y3JlZA',
  keyHex: '00'.repeat(32),
  address: V2.address,
  balance: 3,
  createdAt: V2.createdAt,
  txs: [],
  unlocked: true,
};
const json = (value: unknown) => JSON.stringify(value);
const without = (doc: Record<string, unknown>, key: string) => {
  const copy = { ...doc };
  delete copy[key];
  return copy;
};

describe('parseWalletDocument', () => {
  it.each<[string, string, number | null]>([
    ['a version-2 document', json(V2), 2],
    ['a version-1 document', json(V1), 1],
    ['a passphrase-locked document', json({ ...V2, passkeyCredId: '', lock: 'passphrase', kdfIterations: 600000 }), 2],
    ['version 2 without keyEnc', json(without(V2, 'keyEnc')), null],
    ['version 2 without keyIv', json(without(V2, 'keyIv')), null],
    ['version 2 without prfSalt', json(without(V2, 'prfSalt')), null],
    ['version 2 with an empty address', json({ ...V2, address: '' }), null],
    ['version 2 with a numeric keyEnc', json({ ...V2, keyEnc: 7 }), null],
    ['version 2 carrying only keyHex', json({ ...V1, version: 2 }), null],
    ['version 1 without keyHex', json(without(V1, 'keyHex')), null],
    ['version 1 with an empty keyHex', json({ ...V1, keyHex: '' }), null],
    ['version 3', json({ ...V2, version: 3 }), null],
    ['version "2" as text', json({ ...V2, version: '2' }), null],
    ['an array', '[]', null],
    ['a number', '42', null],
    ['null', 'null', null],
    ['broken JSON', '{', null],
    ['empty text', '', null],
  ])('%s', (_name, text, version) => {
    const doc = parseWalletDocument(text);
    expect(doc?.version ?? null).toBe(version);
  });

  it('drops keys outside the layout and keeps the fields it knows', () => {
    const doc = parseWalletDocument(json({ ...V1, extra: 'x' }));
    expect(doc).toEqual({ ...without(V1, 'unlocked') });
  });

  it('reads a damaged balance as 0 and skips damaged records', () => {
    const doc = parseWalletDocument(json({ ...V2, balance: 'lots', txs: [{ kind: 'steal', amount: 1 }, V2.txs[0], { kind: 'send', amount: 'x' }] }));
    expect(doc?.balance).toBe(0);
    expect(doc?.txs).toEqual(V2.txs);
  });
});

describe('serializeWalletDocument', () => {
  it('writes the keys in their order with two-space indentation', () => {
    const text = serializeWalletDocument(parseWalletDocument(json(V2))!);
    expect(Object.keys(JSON.parse(text))).toEqual(['version', 'passkeyCredId', 'prfSalt', 'keyIv', 'keyEnc', 'address', 'balance', 'createdAt', 'txs']);
    expect(text).toBe(JSON.stringify(V2, null, 2));
  });

  it('orders record keys and leaves out an absent counterparty and an empty memo', () => {
    const send: WalletTx = { memo: 'lunch', counterparty: 'vorn01x', amount: 1, at: 't', kind: 'send', id: 'send_1' } as WalletTx;
    const bare: WalletTx = { id: 'send_2', kind: 'send', at: 't', amount: 2, counterparty: 'vorn01y', memo: '' };
    const doc = { ...parseWalletDocument(json(V2))!, txs: [send, bare] } as WalletDocument;
    const txs = JSON.parse(serializeWalletDocument(doc)).txs;
    expect(txs.map((tx: object) => Object.keys(tx))).toEqual([
      ['id', 'kind', 'at', 'amount', 'counterparty', 'memo'],
      ['id', 'kind', 'at', 'amount', 'counterparty'],
    ]);
  });

  it('adds the lock keys after txs only for a passphrase lock', () => {
    const locked = parseWalletDocument(json({ ...V2, passkeyCredId: '', lock: 'passphrase', kdfIterations: 600000 }))!;
    expect(Object.keys(JSON.parse(serializeWalletDocument(locked))).slice(-3)).toEqual(['txs', 'lock', 'kdfIterations']);
    const other = parseWalletDocument(json({ ...V2, lock: 'something', kdfIterations: 5 }))!;
    expect(Object.keys(JSON.parse(serializeWalletDocument(other))).at(-1)).toBe('txs');
  });

  it('never writes an unlocked flag back', () => {
    expect(serializeWalletDocument(parseWalletDocument(json(V1))!)).not.toContain('unlocked');
  });
});

describe('appendRecord', () => {
  it.each([0, 1, 199, 200, 250])('keeps the newest 200 of %i records plus one', (count) => {
    const txs = Array.from({ length: count }, (_, i) => ({ id: `demo_${i}`, kind: 'demo', at: '', amount: 1 }) as WalletTx);
    const next = appendRecord(txs, { id: 'new', kind: 'demo', at: '', amount: 1 });
    expect(next).toHaveLength(Math.min(count + 1, 200));
    expect(next.at(-1)!.id).toBe('new');
    expect(txs).toHaveLength(count);
  });
});
