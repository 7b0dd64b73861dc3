import { bech32 } from 'bech32';
import { asciiLower, utf8 } from './bytes';

export const ADDRESS_HRP = 'vorn0';
export const ADDRESS_PREFIX = 'vorn01';
const ADDRESS_TAG = utf8('VORN0-ADDR-v0');

/** Addresses carry no length cap; this only keeps the library's own cap out of the way. */
const NO_LENGTH_CAP = Number.MAX_SAFE_INTEGER;

/**
 * The address of a wallet key: SHA-256 over the tag and the key, its first 20
 * bytes as 5-bit groups behind a leading 0, in BIP-173 bech32 (checksum
 * constant 1) under "vorn0".
 */
export async function encodeAddress(key: Uint8Array): Promise<string> {
  if (key.length !== 32) throw new Error('pubkey must be 32 bytes');
  const input = new Uint8Array(ADDRESS_TAG.length + key.length);
  input.set(ADDRESS_TAG, 0);
  input.set(key, ADDRESS_TAG.length);
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', input)).slice(0, 20);
  return bech32.encode(ADDRESS_HRP, [0, ...bech32.toWords(digest)], NO_LENGTH_CAP);
}

/**
 * BIP-173 decoding of lower-case text without its 90-character limit: the
 * human-readable part and the data values, or null when the separator, the
 * characters or the checksum are wrong.
 */
export function decodeBech32(text: string): { hrp: string; words: number[] } | null {
  const decoded = bech32.decodeUnsafe(text, NO_LENGTH_CAP);
  return decoded ? { hrp: decoded.prefix, words: decoded.words } : null;
}

/** Trimmed and lower-cased the way addresses are compared and recorded. */
export function normalizeAddress(text: string): string {
  return asciiLower(text.trim());
}

export function isValidAddress(text: string): boolean {
  if (typeof text !== 'string') return false;
  const address = normalizeAddress(text);
  if (!address.startsWith(ADDRESS_PREFIX) || address.length < 14) return false;
  if (address.slice(0, address.lastIndexOf('1')) !== ADDRESS_HRP) return false;
  const decoded = decodeBech32(address);
  return decoded !== null && decoded.hrp === ADDRESS_HRP;
}
