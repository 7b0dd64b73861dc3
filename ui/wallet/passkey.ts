import { fromBase64Url, keyFromHex, randomBytes, toBase64Url } from './bytes';
import { lockKind, OpenWallet, type WalletDocumentV1 } from './document';
import { KEY_BYTES, SALT_BYTES, unwrapKey } from './keywrap';
import { sealDocument } from './seal';
import { loadWallet, saveWallet } from './storage';

const RP_NAME = 'NOLT Light Wallet';
const USER_NAME = 'nolt-light-wallet';
const USER_DISPLAY_NAME = 'NOLT Light Wallet';
const PASSKEY_TIMEOUT_MS = 60000;
/** A version-1 document whose key does not give its address: opened as it is, it would never open again. */
export const DAMAGED_V1 = 'This wallet file is damaged: its key does not match its address. It was left unchanged.';
const ES256 = -7;
const RS256 = -257;

/**
 * The relying party of the wallet's passkey: the page's host name, and
 * "localhost" both for pages without one and for the shell's own
 * "*.localhost" name for locally served pages, so that a passkey made in one
 * of those places keeps working in the other.
 */
export function relyingPartyId(hostname: string): string {
  if (hostname === '' || hostname.endsWith('.localhost')) return 'localhost';
  return hostname;
}

function pageRelyingPartyId(): string {
  return relyingPartyId(typeof location === 'undefined' ? '' : location.hostname);
}

/**
 * The passkey was made but gives no PRF output, so it can never hold the
 * wallet key; the panel then offers a passphrase instead.
 */
export class PasskeyWithoutPrf extends Error {
  constructor() {
    super('Could not create wallet');
    this.name = 'PasskeyWithoutPrf';
  }
}

/** False inside webviews without WebAuthn, such as WebKitGTK. */
export function passkeysAvailable(): boolean {
  return (
    typeof globalThis.PublicKeyCredential !== 'undefined' &&
    typeof navigator !== 'undefined' &&
    typeof navigator.credentials?.create === 'function' &&
    typeof navigator.credentials?.get === 'function'
  );
}

// The PRF extension is newer than some DOM typings; these are the parts used.
interface PrfInputs {
  prf: { eval: { first: BufferSource } };
}
interface PrfOutputs {
  prf?: { enabled?: boolean; results?: { first?: BufferSource } };
}

function prfInputs(salt: Uint8Array<ArrayBuffer>): AuthenticationExtensionsClientInputs {
  const inputs: PrfInputs = { prf: { eval: { first: salt } } };
  return inputs as AuthenticationExtensionsClientInputs;
}

/** The PRF output carried by a credential or an assertion, copied out of the platform's buffer. */
function prfOutput(credential: PublicKeyCredential): Uint8Array<ArrayBuffer> | null {
  const first = (credential.getClientExtensionResults() as PrfOutputs).prf?.results?.first;
  if (!first) return null;
  const view = ArrayBuffer.isView(first)
    ? new Uint8Array(first.buffer, first.byteOffset, first.byteLength)
    : new Uint8Array(first as ArrayBuffer);
  return view.length > 0 ? new Uint8Array(view) : null;
}

async function assertWithPrf(credentialId: Uint8Array<ArrayBuffer>, salt: Uint8Array<ArrayBuffer>): Promise<PublicKeyCredential | null> {
  const assertion = await navigator.credentials.get({
    publicKey: {
      challenge: randomBytes(32),
      rpId: pageRelyingPartyId(),
      allowCredentials: [{ type: 'public-key', id: credentialId }],
      userVerification: 'required',
      timeout: PASSKEY_TIMEOUT_MS,
      extensions: prfInputs(salt),
    },
  });
  return (assertion as PublicKeyCredential | null) ?? null;
}

/** A new wallet locked behind a new platform passkey; nothing is stored unless the passkey gives PRF output. */
export async function createWallet(): Promise<OpenWallet> {
  if (!passkeysAvailable()) throw new Error('Passkey not supported in this browser');
  const userId = randomBytes(16);
  const challenge = randomBytes(32);
  const prfSalt = randomBytes(SALT_BYTES);
  const created = await navigator.credentials.create({
    publicKey: {
      rp: { name: RP_NAME, id: pageRelyingPartyId() },
      user: { id: userId, name: USER_NAME, displayName: USER_DISPLAY_NAME },
      challenge,
      pubKeyCredParams: [
        { type: 'public-key', alg: ES256 },
        { type: 'public-key', alg: RS256 },
      ],
      authenticatorSelection: { authenticatorAttachment: 'platform', residentKey: 'preferred', userVerification: 'required' },
      timeout: PASSKEY_TIMEOUT_MS,
      attestation: 'none',
      extensions: prfInputs(prfSalt),
    },
  });
  const credential = (created as PublicKeyCredential | null) ?? null;
  if (!credential) throw new Error('Passkey registration cancelled');
  const credentialId = new Uint8Array(credential.rawId);

  // Many authenticators report PRF support at creation but evaluate it only on assertion.
  let secret = prfOutput(credential);
  if (!secret) {
    const assertion = await assertWithPrf(credentialId, prfSalt);
    secret = assertion ? prfOutput(assertion) : null;
  }
  if (!secret) throw new PasskeyWithoutPrf();

  const key = randomBytes(KEY_BYTES);
  const doc = await sealDocument(key, secret, prfSalt, { passkeyCredId: toBase64Url(credentialId) });
  await saveWallet(doc);
  return new OpenWallet(doc, key);
}

/**
 * The key of a version-1 document, which holds it in the clear. A key that
 * does not give the document's address is refused before anything is
 * migrated: re-sealing it would lock the owner out of the new document for
 * good, while the untouched file can still be repaired.
 */
async function clearKeyOf(doc: WalletDocumentV1): Promise<Uint8Array<ArrayBuffer>> {
  const key = keyFromHex(doc.keyHex);
  if (!key || !(await new OpenWallet(doc, key).keyMatchesAddress())) throw new Error(DAMAGED_V1);
  return key;
}

/** Opens the stored wallet with its passkey; a version-1 document is re-sealed when the passkey gives PRF output. */
export async function unlockWallet(): Promise<OpenWallet> {
  const doc = await loadWallet();
  if (!doc) throw new Error('no light wallet — create one');
  if (lockKind(doc) === 'passphrase') throw new Error('This wallet is locked with a passphrase');
  if (!passkeysAvailable()) throw new Error('Passkey not supported in this browser');

  // Checked before the passkey is even asked: see clearKeyOf.
  const clearKey = doc.version === 1 ? await clearKeyOf(doc) : null;

  const prfSalt = doc.version === 1 ? randomBytes(SALT_BYTES) : fromBase64Url(doc.prfSalt);
  const credentialId = fromBase64Url(doc.passkeyCredId);
  if (!prfSalt || !credentialId || credentialId.length === 0) throw new Error('Passkey unlock failed');

  const assertion = await assertWithPrf(credentialId, prfSalt);
  if (!assertion) throw new Error('Passkey cancelled');
  const secret = prfOutput(assertion);

  if (doc.version === 2) {
    const key = secret ? await unwrapKey(doc, secret) : null;
    const opened = key ? new OpenWallet(doc, key) : null;
    if (!opened || !(await opened.keyMatchesAddress())) throw new Error('Passkey unlock failed');
    return opened;
  }

  const key = clearKey ?? (await clearKeyOf(doc));
  if (!secret) return new OpenWallet(doc, key);
  const sealed = await sealDocument(key, secret, prfSalt, { passkeyCredId: doc.passkeyCredId }, doc);
  await saveWallet(sealed);
  return new OpenWallet(sealed, key);
}
