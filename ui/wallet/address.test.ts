import { describe, expect, it } from 'vitest';
import { decodeBech32, encodeAddress, isValidAddress } from './address';

const bytes = (fill: (i: number) => number) => Uint8Array.from({ length: 32 }, (_, i) => fill(i));

// Expected addresses come from an independent implementation of the hash and
// the BIP-173 reference encoder, not from this module.
const KNOWN_KEYS: [string, Uint8Array, string][] = [
  ['0x00..0x1f', bytes((i) => i), 'vorn01qpyd4ud55ns26r3mxsczmrysmfe52f77yqm73kx'],
  ['all zero', bytes(() => 0), 'vorn01q0u8ck475892mzyjp3aakp48qf3z2fgpu2ayp2n'],
  ['all 0xff', bytes(() => 0xff), 'vorn01qgm48dnwvtvqwcxkx23q8wla7jeyvawr2cdqea2'],
];

describe('encodeAddress', () => {
  it.each(KNOWN_KEYS)('derives the address of key %s', async (_name, key, address) => {
    const encoded = await encodeAddress(key);
    expect(encoded).toBe(address);
    expect(encoded).toHaveLength(45);
    expect(encoded.startsWith('vorn01q')).toBe(true);
    expect(isValidAddress(encoded)).toBe(true);
  });

  it.each([0, 31, 33, 64])('refuses a key of %i bytes', async (length) => {
    await expect(encodeAddress(new Uint8Array(length))).rejects.toThrow('pubkey must be 32 bytes');
  });
});

// BIP-173's own vectors. Under the wallet's rules the 90-character limit is
// not enforced, so the one vector refused only for its length decodes here.
const BIP173_VALID = [
  'A12UEL5L',
  'a12uel5l',
  'an83characterlonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1tt5tgs',
  'abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw',
  '11qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqc8247j',
  'split1checkupstagehandshakeupstreamerranterredcaperred2y9e3w',
  '?1ezyfcl',
  'an84characterslonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1569pvx',
];
const BIP173_INVALID: [string, string][] = [
  ['\x201nwldj5', 'HRP character out of range'],
  ['\x7f1axkwrx', 'HRP character out of range'],
  ['\x801eym55h', 'HRP character out of range'],
  ['pzry9x0s0muk', 'no separator'],
  ['1pzry9x0s0muk', 'empty HRP'],
  ['x1b4n0q5v', 'invalid data character'],
  ['li1dgmt3', 'too short checksum'],
  ['de1lg7wt\xff', 'invalid character in checksum'],
  ['A1G7SGD8', 'checksum of the upper-case HRP'],
  ['10a06t8', 'empty HRP'],
  ['1qzzfhee', 'empty HRP'],
  ['a12UEL5L', 'mixed case'],
];

describe('bech32 decoding', () => {
  it.each(BIP173_VALID)('accepts %s', (text) => {
    expect(decodeBech32(text)).not.toBeNull();
  });
  it.each(BIP173_INVALID)('rejects %j (%s)', (text) => {
    expect(decodeBech32(text)).toBeNull();
  });
});

const GOOD = 'vorn01qpyd4ud55ns26r3mxsczmrysmfe52f77yqm73kx';

describe('isValidAddress', () => {
  it.each<[string, string, boolean]>([
    ['a derived address', GOOD, true],
    ['upper case', GOOD.toUpperCase(), true],
    ['mixed case (lower-cased first)', 'VORN01' + GOOD.slice(6), true],
    ['blanks around it', `  ${GOOD}\t\n`, true],
    ['the shortest accepted: two data values', 'vorn01qqljxp9u', true],
    ['a first data value other than 0', 'vorn01l88888888888888888888888888888888l3c74j', true],
    ['longer than 90 characters', 'vorn01qpzry9x8gf2tvdw0s3jn54khce6mua7lqpzry9x8gf2tvdw0s3jn54khce6mua7lqpzry9x8gf2tvdw0s3jn54khce6mua7lqpzrfejrgd', true],
    ['13 characters with a valid checksum', 'vorn01qgpxzd6', false],
    ['no data with a valid checksum', 'vorn0140ucft', false],
    ['human-readable part vorn01', 'vorn011qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqem7a0q', false],
    ['a BIP-350 checksum', 'vorn01qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq4elp6h', false],
    ['another human-readable part', 'abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw', false],
    ['the bare prefix', 'vorn01', false],
    ['empty', '', false],
    ['a character outside the set', GOOD.slice(0, 20) + 'b' + GOOD.slice(21), false],
    ['a blank inside', GOOD.slice(0, 20) + ' ' + GOOD.slice(20), false],
    ['a dropped character', GOOD.slice(0, -1), false],
    ['an added character', GOOD + 'q', false],
    // A Kelvin sign lower-cases to "k" in Unicode; it must not pass as one.
    ['a non-ASCII look-alike', GOOD.replace('k', '\u212a'), false],
  ])('%s', (_name, text, valid) => {
    expect(isValidAddress(text)).toBe(valid);
  });

  it('rejects every single-character change of an address', () => {
    const charset = 'qpzry9x8gf2tvdw0s3jn54khce6mua7l';
    const accepted: string[] = [];
    for (let i = 6; i < GOOD.length; i++) {
      for (const c of charset) {
        if (c === GOOD[i]) continue;
        const changed = GOOD.slice(0, i) + c + GOOD.slice(i + 1);
        if (isValidAddress(changed)) accepted.push(changed);
      }
    }
    expect(accepted).toEqual([]);
  });
});
