import { encodeAddress } from './address';
import { toBase64Url } from './bytes';
import { PASSPHRASE_LOCK, type WalletDocument, type WalletDocumentV2 } from './document';
import { wrapKey } from './keywrap';

export interface LockSettings {
  passkeyCredId: string;
  /** Set for a passphrase lock: the PBKDF2 iteration count used for `secret`. */
  kdfIterations?: number;
}

/**
 * A version-2 document holding `key` wrapped under `secret`, the 32 bytes a
 * passkey's PRF (or the stretched passphrase) gave for `salt`. Without a
 * previous document it is a new, empty wallet; with one (a version-1
 * document being migrated) its address, balance and records carry over.
 */
export async function sealDocument(
  key: Uint8Array<ArrayBuffer>,
  secret: Uint8Array<ArrayBuffer>,
  salt: Uint8Array,
  lock: LockSettings,
  previous?: WalletDocument,
): Promise<WalletDocumentV2> {
  const wrapped = await wrapKey(key, secret);
  const doc: WalletDocumentV2 = {
    version: 2,
    passkeyCredId: lock.passkeyCredId,
    prfSalt: toBase64Url(salt),
    keyIv: wrapped.keyIv,
    keyEnc: wrapped.keyEnc,
    address: previous?.address ?? (await encodeAddress(key)),
    balance: previous?.balance ?? 0,
    createdAt: previous?.createdAt ?? new Date().toISOString(),
    txs: previous ? [...previous.txs] : [],
  };
  if (lock.kdfIterations !== undefined) {
    doc.lock = PASSPHRASE_LOCK;
    doc.kdfIterations = lock.kdfIterations;
  }
  return doc;
}
