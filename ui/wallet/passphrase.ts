import { fromBase64Url, keyFromHex, randomBytes } from './bytes';
import { lockKind, OpenWallet } from './document';
import { KEY_BYTES, SALT_BYTES, stretchPassphrase, unwrapKey } from './keywrap';
import { sealDocument } from './seal';
import { loadWallet, saveWallet } from './storage';

// Where the webview has no WebAuthn (WebKitGTK) or the passkey has no PRF, a
// passphrase stretched with PBKDF2 over the document's salt stands in for
// the PRF output. The document keeps its version-2 layout with an empty
// passkeyCredId and says so in `lock` and `kdfIterations`. The passphrase is
// only ever held in the caller's memory for the length of one call.

export const MIN_PASSPHRASE_LENGTH = 10;
export const KDF_ITERATIONS = 600_000;
// Bounds on what a stored document may ask for: below, the lock would be
// weaker than anything this program writes; above, an unlock would hang.
const MIN_KDF_ITERATIONS = 100_000;
const MAX_KDF_ITERATIONS = 10_000_000;

/** The refusal for a new passphrase typed twice, or null when it may be used. */
export function checkNewPassphrase(passphrase: string, repeated: string): string | null {
  if ([...passphrase].length < MIN_PASSPHRASE_LENGTH) return `Passphrase must be at least ${MIN_PASSPHRASE_LENGTH} characters`;
  if (passphrase !== repeated) return 'Passphrases do not match';
  return null;
}

function usableIterations(count: number | undefined): count is number {
  return count !== undefined && Number.isInteger(count) && count >= MIN_KDF_ITERATIONS && count <= MAX_KDF_ITERATIONS;
}

async function sealWithPassphrase(
  key: Uint8Array<ArrayBuffer>,
  passphrase: string,
  iterations: number,
  previous?: Parameters<typeof sealDocument>[4],
) {
  const salt = randomBytes(SALT_BYTES);
  const secret = await stretchPassphrase(passphrase, salt, iterations);
  return sealDocument(key, secret, salt, { passkeyCredId: '', kdfIterations: iterations }, previous);
}

/** A new wallet locked with a passphrase typed twice. */
export async function createPassphraseWallet(passphrase: string, repeated: string, iterations = KDF_ITERATIONS): Promise<OpenWallet> {
  const refusal = checkNewPassphrase(passphrase, repeated);
  if (refusal) throw new Error(refusal);
  if (!usableIterations(iterations)) throw new Error('Could not create wallet');
  const key = randomBytes(KEY_BYTES);
  const doc = await sealWithPassphrase(key, passphrase, iterations);
  await saveWallet(doc);
  return new OpenWallet(doc, key);
}

/** Opens a passphrase-locked wallet; a wrong passphrase changes nothing. */
export async function unlockPassphraseWallet(passphrase: string): Promise<OpenWallet> {
  const doc = await loadWallet();
  if (!doc) throw new Error('no light wallet — create one');
  if (doc.version !== 2 || lockKind(doc) !== 'passphrase') throw new Error('This wallet is locked with a passkey');
  if (!usableIterations(doc.kdfIterations)) throw new Error('Unsupported passphrase lock');
  const salt = fromBase64Url(doc.prfSalt);
  if (!salt) throw new Error('Wrong passphrase');
  const key = await unwrapKey(doc, await stretchPassphrase(passphrase, salt, doc.kdfIterations));
  const opened = key ? new OpenWallet(doc, key) : null;
  if (!opened || !(await opened.keyMatchesAddress())) throw new Error('Wrong passphrase');
  return opened;
}

/**
 * Re-seals a version-1 document, whose key is still in the clear, under a
 * passphrase: the way to open such a wallet where its passkey cannot be used.
 */
export async function protectWithPassphrase(passphrase: string, repeated: string, iterations = KDF_ITERATIONS): Promise<OpenWallet> {
  const refusal = checkNewPassphrase(passphrase, repeated);
  if (refusal) throw new Error(refusal);
  const doc = await loadWallet();
  if (!doc) throw new Error('no light wallet — create one');
  if (doc.version !== 1) throw new Error('This wallet already has a lock');
  const key = keyFromHex(doc.keyHex);
  if (!key || !usableIterations(iterations)) throw new Error('Could not create wallet');
  const sealed = await sealWithPassphrase(key, passphrase, iterations, doc);
  await saveWallet(sealed);
  return new OpenWallet(sealed, key);
}
