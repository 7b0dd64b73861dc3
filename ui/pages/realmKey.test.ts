import { describe, expect, it } from 'vitest';
import { marksFrom, realmKey } from './realmKey';

describe('realmKey', () => {
  it.each<[string, string | null]>([
    ['garage', 'garage'],
    ['Garage.VORN', 'garage'],
    ['garage.vorn', 'garage'],
    ['  Garage ', 'garage'],
    ['g', null],
    ['g.vorn', null],
    ['', null],
    ['ab', 'ab'],
    ['vorn', 'vorn'],
    ['x.vorn.vorn', 'x.vorn'],
  ])('%j -> %j', (realm, key) => {
    expect(realmKey(realm)).toBe(key);
  });
});

describe('marksFrom', () => {
  it.each<[string, unknown, { verified: boolean; key: boolean }]>([
    ['both marks', { realm: 'a', key: true, verified: true }, { verified: true, key: true }],
    ['verified only', { verified: true }, { verified: true, key: false }],
    ['a pending verification is not a mark', { key: true, verified: 'pending' }, { verified: false, key: true }],
    ['other truthy values are not marks', { key: 1, verified: 'yes' }, { verified: false, key: false }],
    ['no answer', null, { verified: false, key: false }],
    ['not an object', 'x', { verified: false, key: false }],
  ])('%s', (_why, answer, expected) => {
    expect(marksFrom(answer as never)).toEqual(expected);
  });
});
