import { createDecipheriv, hkdfSync } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { fromBase64Url, randomBytes, toBase64Url } from './bytes';
import { stretchPassphrase, unwrapKey, wrapKey } from './keywrap';

const hex = (bytes: Uint8Array) => Buffer.from(bytes).toString('hex');
const key = Uint8Array.from({ length: 32 }, (_, i) => i);
const secret = Uint8Array.from({ length: 32 }, (_, i) => 255 - i);

describe('wrapKey and unwrapKey', () => {
  it('round-trips a key with 12-byte IVs and 48-byte ciphertexts, fresh each time', async () => {
    const a = await wrapKey(key, secret);
    const b = await wrapKey(key, secret);
    expect(fromBase64Url(a.keyIv)).toHaveLength(12);
    expect(fromBase64Url(a.keyEnc)).toHaveLength(48);
    expect(a.keyIv).not.toBe(b.keyIv);
    expect(a.keyEnc).not.toBe(b.keyEnc);
    expect(hex((await unwrapKey(a, secret))!)).toBe(hex(key));
    expect(hex((await unwrapKey(b, secret))!)).toBe(hex(key));
  });

  it('is AES-256-GCM under HKDF-SHA-256 of the secret with an empty salt', async () => {
    const wrapped = await wrapKey(key, secret);
    const sealed = Buffer.from(fromBase64Url(wrapped.keyEnc)!);
    const w = Buffer.from(hkdfSync('sha256', secret, Buffer.alloc(0), 'nolt light wallet / key wrap / v2', 32));
    const decipher = createDecipheriv('aes-256-gcm', w, fromBase64Url(wrapped.keyIv)!);
    decipher.setAuthTag(sealed.subarray(32));
    const opened = Buffer.concat([decipher.update(sealed.subarray(0, 32)), decipher.final()]);
    expect(opened.toString('hex')).toBe(hex(key));
  });

  it('keeps the key out of what it stores', async () => {
    const wrapped = await wrapKey(key, secret);
    const stored = JSON.stringify(wrapped);
    expect(stored).not.toContain(hex(key));
    expect(stored).not.toContain(toBase64Url(key));
  });

  it('refuses a key that is not 32 bytes', async () => {
    await expect(wrapKey(new Uint8Array(16), secret)).rejects.toThrow();
  });

  const flip = (text: string, at: number) => {
    const bytes = fromBase64Url(text)!;
    bytes[at] ^= 1;
    return toBase64Url(bytes);
  };
  it.each<[string, (w: { keyIv: string; keyEnc: string }) => { keyIv: string; keyEnc: string }, Uint8Array]>([
    ['another secret', (w) => w, randomBytes(32)],
    ['a changed IV', (w) => ({ ...w, keyIv: flip(w.keyIv, 0) }), secret],
    ['a changed ciphertext byte', (w) => ({ ...w, keyEnc: flip(w.keyEnc, 5) }), secret],
    ['a changed tag byte', (w) => ({ ...w, keyEnc: flip(w.keyEnc, 47) }), secret],
    ['a cut ciphertext', (w) => ({ ...w, keyEnc: toBase64Url(fromBase64Url(w.keyEnc)!.slice(0, 40)) }), secret],
    ['an IV of 16 bytes', (w) => ({ ...w, keyIv: toBase64Url(new Uint8Array(16)) }), secret],
    ['text that is not base64url', (w) => ({ ...w, keyEnc: w.keyEnc + '+/' }), secret],
  ])('gives null for %s', async (_name, damage, used) => {
    const wrapped = damage(await wrapKey(key, secret));
    expect(await unwrapKey(wrapped, used as Uint8Array<ArrayBuffer>)).toBeNull();
  });
});

describe('stretchPassphrase', () => {
  // PBKDF2-HMAC-SHA-256 vectors (RFC 7914 section 11 style, 32-byte output).
  it.each<[string, string, number, string]>([
    ['password', 'salt', 1, '120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b'],
    ['password', 'salt', 2, 'ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43'],
    ['password', 'salt', 4096, 'c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a'],
  ])('%s over %s with %i iterations', async (passphrase, salt, iterations, expected) => {
    const out = await stretchPassphrase(passphrase, new TextEncoder().encode(salt) as Uint8Array<ArrayBuffer>, iterations);
    expect(hex(out)).toBe(expected);
  });

  it('reads composed and decomposed accents as the same passphrase', async () => {
    const salt = randomBytes(32);
    const composed = await stretchPassphrase('caf\u00e9 au lait!', salt, 1000);
    const decomposed = await stretchPassphrase('cafe\u0301 au lait!', salt, 1000);
    expect(hex(decomposed)).toBe(hex(composed));
  });
});

describe('base64url', () => {
  it.each<[string, string | null]>([
    ['', ''],
    ['AA', '00'],
    ['AAE', '0001'],
    ['-_8', 'fbff'],
    ['-_8=', 'fbff'],
    ['+/8', null],
    ['A', null],
    ['AA!A', null],
  ])('%j decodes to %s', (text, expected) => {
    const bytes = fromBase64Url(text);
    expect(bytes === null ? null : hex(bytes)).toBe(expected);
  });

  it('writes without padding and reads its own output back', () => {
    for (let length = 0; length < 40; length++) {
      const bytes = randomBytes(length);
      const text = toBase64Url(bytes);
      expect(text).toMatch(/^[A-Za-z0-9_-]*$/);
      expect(hex(fromBase64Url(text)!)).toBe(hex(bytes));
    }
  });
});
