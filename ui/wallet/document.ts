import { encodeAddress } from './address';

// The stored wallet document: its shapes, a forgiving reader and a writer
// that always puts the keys in the same order.

export const RECORDS_KEPT = 200;
export const PASSPHRASE_LOCK = 'passphrase';

export interface WalletTx {
  id: string;
  kind: 'send' | 'demo';
  at: string;
  amount: number;
  counterparty?: string;
  memo?: string;
}

interface DocumentCommon {
  passkeyCredId: string;
  address: string;
  balance: number;
  createdAt: string;
  txs: WalletTx[];
}

export interface WalletDocumentV2 extends DocumentCommon {
  version: 2;
  prfSalt: string;
  keyIv: string;
  keyEnc: string;
  /** Present only on wallets locked with a passphrase instead of a passkey. */
  lock?: typeof PASSPHRASE_LOCK;
  kdfIterations?: number;
}

/** The old layout, with the key in the clear; read, and rewritten as version 2 at unlock. */
export interface WalletDocumentV1 extends DocumentCommon {
  version: 1;
  keyHex: string;
}

export type WalletDocument = WalletDocumentV1 | WalletDocumentV2;

export type LockKind = 'passkey' | 'passphrase';

export function lockKind(doc: WalletDocument): LockKind {
  return doc.version === 2 && doc.lock === PASSPHRASE_LOCK ? 'passphrase' : 'passkey';
}

const filled = (value: unknown): value is string => typeof value === 'string' && value.length > 0;
const text = (value: unknown): string => (typeof value === 'string' ? value : '');

function readTx(value: unknown): WalletTx | null {
  if (typeof value !== 'object' || value === null) return null;
  const raw = value as Record<string, unknown>;
  if (raw.kind !== 'send' && raw.kind !== 'demo') return null;
  if (typeof raw.amount !== 'number' || !Number.isFinite(raw.amount)) return null;
  const tx: WalletTx = { id: text(raw.id), kind: raw.kind, at: text(raw.at), amount: raw.amount };
  if (typeof raw.counterparty === 'string') tx.counterparty = raw.counterparty;
  if (filled(raw.memo)) tx.memo = raw.memo;
  return tx;
}

/**
 * The document in a text, or null. Keys outside the layout (such as an old
 * `unlocked` flag) are dropped; a damaged balance or record list is read as
 * 0 and as the records that are whole, so one bad field does not lose the keys.
 */
export function parseWalletDocument(source: string): WalletDocument | null {
  let raw: unknown;
  try {
    raw = JSON.parse(source);
  } catch {
    return null;
  }
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  const common: DocumentCommon = {
    passkeyCredId: text(r.passkeyCredId),
    address: text(r.address),
    balance: typeof r.balance === 'number' && Number.isFinite(r.balance) ? r.balance : 0,
    createdAt: text(r.createdAt),
    txs: Array.isArray(r.txs) ? r.txs.map(readTx).filter((tx): tx is WalletTx => tx !== null) : [],
  };
  if (r.version === 2 && filled(r.address) && filled(r.keyEnc) && filled(r.keyIv) && filled(r.prfSalt)) {
    const doc: WalletDocumentV2 = { version: 2, ...common, prfSalt: r.prfSalt, keyIv: r.keyIv, keyEnc: r.keyEnc };
    if (r.lock === PASSPHRASE_LOCK) {
      doc.lock = PASSPHRASE_LOCK;
      doc.kdfIterations = typeof r.kdfIterations === 'number' ? r.kdfIterations : 0;
    }
    return doc;
  }
  if (r.version === 1 && filled(r.address) && filled(r.keyHex)) {
    return { version: 1, ...common, keyHex: r.keyHex };
  }
  return null;
}

function txForStorage(tx: WalletTx): Record<string, unknown> {
  const out: Record<string, unknown> = { id: tx.id, kind: tx.kind, at: tx.at, amount: tx.amount };
  if (tx.counterparty !== undefined) out.counterparty = tx.counterparty;
  if (tx.memo) out.memo = tx.memo;
  return out;
}

/** Two-space JSON with the keys in their fixed order, and nothing else. */
export function serializeWalletDocument(doc: WalletDocument): string {
  const head: Record<string, unknown> =
    doc.version === 2
      ? { version: 2, passkeyCredId: doc.passkeyCredId, prfSalt: doc.prfSalt, keyIv: doc.keyIv, keyEnc: doc.keyEnc }
      : { version: 1, passkeyCredId: doc.passkeyCredId, keyHex: doc.keyHex };
  const out: Record<string, unknown> = {
    ...head,
    address: doc.address,
    balance: doc.balance,
    createdAt: doc.createdAt,
    txs: doc.txs.map(txForStorage),
  };
  if (doc.version === 2 && doc.lock === PASSPHRASE_LOCK) {
    out.lock = PASSPHRASE_LOCK;
    out.kdfIterations = doc.kdfIterations ?? 0;
  }
  return JSON.stringify(out, null, 2);
}

/** The record list after one more record, keeping only the newest. */
export function appendRecord(txs: readonly WalletTx[], tx: WalletTx): WalletTx[] {
  return [...txs, tx].slice(-RECORDS_KEPT);
}

/**
 * An unlocked wallet: the document and the unwrapped key. The key sits in a
 * private field, so it never reaches JSON, a structured clone or a log of
 * this object, and `close` overwrites it when the wallet is locked.
 */
export class OpenWallet {
  readonly doc: WalletDocument;
  #key: Uint8Array;

  constructor(doc: WalletDocument, key: Uint8Array) {
    this.doc = doc;
    this.#key = key;
  }

  get address(): string {
    return this.doc.address;
  }

  get balance(): number {
    return this.doc.balance;
  }

  /** The same open wallet over a newer document. */
  withDocument(doc: WalletDocument): OpenWallet {
    return new OpenWallet(doc, this.#key);
  }

  /** Whether the held key derives the document's address; catches a document whose fields were swapped. */
  async keyMatchesAddress(): Promise<boolean> {
    return (await encodeAddress(this.#key)) === this.doc.address;
  }

  close(): void {
    this.#key.fill(0);
  }
}
