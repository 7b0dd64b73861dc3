// Byte helpers for the wallet: base64url as the document stores it, hex for
// version-1 keys, and fresh random values from the platform's generator.

const URL_SAFE = /^[A-Za-z0-9_-]*$/;
const HEX_64 = /^[0-9a-fA-F]{64}$/;

export function randomBytes(length: number): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(length);
  crypto.getRandomValues(bytes);
  return bytes;
}

/** Base64url without padding. */
export function toBase64Url(bytes: Uint8Array): string {
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/**
 * Reads base64url with or without padding; anything else (standard base64's
 * "+" and "/", stray characters, an impossible length) gives null, so a
 * damaged document never decodes into bytes that merely look plausible.
 */
export function fromBase64Url(text: string): Uint8Array<ArrayBuffer> | null {
  const body = text.replace(/={1,2}$/, '');
  if (!URL_SAFE.test(body) || body.length % 4 === 1) return null;
  const padded = body.replace(/-/g, '+').replace(/_/g, '/') + '='.repeat((4 - (body.length % 4)) % 4);
  let binary: string;
  try {
    binary = atob(padded);
  } catch {
    return null;
  }
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** The 32-byte key of a version-1 document, or null when it is not 64 hex digits. */
export function keyFromHex(hex: string): Uint8Array<ArrayBuffer> | null {
  if (!HEX_64.test(hex)) return null;
  const bytes = new Uint8Array(32);
  for (let i = 0; i < 32; i++) bytes[i] = parseInt(hex.slice(2 * i, 2 * i + 2), 16);
  return bytes;
}

/** Eight lower-case hex digits: the head of a random version-4 UUID. */
export function shortRandomId(): string {
  return crypto.randomUUID().slice(0, 8);
}

export function utf8(text: string): Uint8Array<ArrayBuffer> {
  return new TextEncoder().encode(text) as Uint8Array<ArrayBuffer>;
}

/** Lower-cases A to Z only, so that no other letter can turn into an address character. */
export function asciiLower(text: string): string {
  return text.replace(/[A-Z]/g, (c) => String.fromCharCode(c.charCodeAt(0) + 32));
}
