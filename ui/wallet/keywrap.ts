import { fromBase64Url, randomBytes, toBase64Url, utf8 } from './bytes';

// Changing this label would orphan every wallet already wrapped with it.
const WRAP_INFO = utf8('nolt light wallet / key wrap / v2');

export const KEY_BYTES = 32;
export const SALT_BYTES = 32;
const IV_BYTES = 12;

export interface WrappedKey {
  keyIv: string;
  keyEnc: string;
}

/** HKDF-SHA-256 over the 32-byte secret (PRF output or stretched passphrase), empty salt. */
async function wrappingKey(secret: Uint8Array<ArrayBuffer>): Promise<CryptoKey> {
  const material = await crypto.subtle.importKey('raw', secret, 'HKDF', false, ['deriveKey']);
  return crypto.subtle.deriveKey(
    { name: 'HKDF', hash: 'SHA-256', salt: new Uint8Array(0), info: WRAP_INFO },
    material,
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
}

/** AES-256-GCM of the wallet key under a fresh IV: 32 bytes of ciphertext and the 16-byte tag. */
export async function wrapKey(key: Uint8Array<ArrayBuffer>, secret: Uint8Array<ArrayBuffer>): Promise<WrappedKey> {
  if (key.length !== KEY_BYTES) throw new Error('wallet key must be 32 bytes');
  const iv = randomBytes(IV_BYTES);
  const sealed = await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, await wrappingKey(secret), key);
  return { keyIv: toBase64Url(iv), keyEnc: toBase64Url(new Uint8Array(sealed)) };
}

/** The wallet key, or null when the tag does not verify (another secret) or the fields are damaged. */
export async function unwrapKey(wrapped: WrappedKey, secret: Uint8Array<ArrayBuffer>): Promise<Uint8Array<ArrayBuffer> | null> {
  const iv = fromBase64Url(wrapped.keyIv);
  const sealed = fromBase64Url(wrapped.keyEnc);
  if (!iv || iv.length !== IV_BYTES || !sealed) return null;
  try {
    const opened = new Uint8Array(await crypto.subtle.decrypt({ name: 'AES-GCM', iv }, await wrappingKey(secret), sealed));
    return opened.length === KEY_BYTES ? opened : null;
  } catch {
    return null;
  }
}

/**
 * PBKDF2-HMAC-SHA-256 of a passphrase over the document's salt: 32 bytes that
 * stand where a passkey's PRF output would. The passphrase is NFC-normalised
 * so that the same words typed through different input methods match.
 */
export async function stretchPassphrase(
  passphrase: string,
  salt: Uint8Array<ArrayBuffer>,
  iterations: number,
): Promise<Uint8Array<ArrayBuffer>> {
  const material = await crypto.subtle.importKey('raw', utf8(passphrase.normalize('NFC')), 'PBKDF2', false, ['deriveBits']);
  const bits = await crypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations }, material, 256);
  return new Uint8Array(bits);
}
