import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { buildBrowserTermMap } from '../bridge/resolver';
import { detectRealm, isRealmAddress, promptUrl, remainderAfterTerm, submissionFor } from './realm';

const terms = buildBrowserTermMap(['lab'], ['garage', 'the', 'maps']);

interface RemainderCase {
  name: string;
  text: string;
  term: string;
  remainder: string;
  ownAddress: boolean;
}

const remainderCases = (JSON.parse(readFileSync(new URL('../../tests/cases/terms.json', import.meta.url), 'utf8')) as { remainder: RemainderCase[] }).remainder;

describe('detectRealm', () => {
  it.each([
    ['nolt', 'nolt', ''],
    ['  NOLT  ', 'nolt', ''],
    ['Hey Nolt, find me a garage', 'nolt', 'garage'],
    ['nolt -> cheap gpu', 'nolt', 'cheap gpu'],
    ['please garage→ find  tires ', 'garage', 'find  tires'],
    ['garage=>x', 'garage', 'x'],
    ['nolt find', 'nolt', ''],
    ['nolt.vorn: gpus?', 'nolt', 'gpus'],
    ['Garage.VORN, hi', 'garage', 'hi'],
    ['vorn://garage.vorn/?q=red+car', 'garage', 'red car'],
    ['lab', 'lab', ''],
    // the dash arrows are not read as arrows here
    ['nolt \u2014> x', 'nolt', '\u2014> x'],
  ])('%j matches %j with %j', (text, term, partial) => {
    const match = detectRealm(text, terms);
    expect(match).not.toBeNull();
    expect(match!.term).toBe(term);
    expect(match!.partialQuery).toBe(partial);
    expect(match!.record).toBe(terms.get(term));
  });

  it.each([[''], ['   '], ['https://nolt.vorn'], ['HTTP://garage'], ['bakery'], ['bakery -> nolt'], ['hey, um, please'], ['vorn://bakery.vorn/?q=x'], ['-> nolt'], ['garage/tires']])(
    '%j matches nothing',
    (text) => {
      expect(detectRealm(text, terms)).toBeNull();
    },
  );
});

describe('remainderAfterTerm', () => {
  it.each([
    ['nolt find', 'nolt', 'find'],
    ['Hey hi NOLT.vorn,  find me', 'nolt', 'find me'],
    ['nolt: x', 'nolt', 'x'],
    ['nolt', 'nolt', ''],
    ['x => y -> z', 'x', 'y -> z'],
    ['a+b -> c', 'a+b', 'c'],
    ['a+b c', 'a+b', 'c'],
    ['aab c', 'a+b', 'aab c'],
    ['something else', 'nolt', 'something else'],
  ])('%j after %j is %j', (text, term, expected) => {
    expect(remainderAfterTerm(text, term)).toBe(expected);
  });
});

describe('the remainder of the shared cases', () => {
  it.each(remainderCases)('$name', (c) => {
    expect(isRealmAddress(c.text, c.term)).toBe(c.ownAddress);
    expect(remainderAfterTerm(c.text, c.term)).toBe(c.remainder);
  });
});

describe('promptUrl', () => {
  it.each([
    ['nolt', '', 'nolt'],
    ['Nolt.vorn', '   ', 'nolt'],
    ['nolt', ' cheap gpu ', 'vorn://nolt.vorn/?q=cheap%20gpu'],
    ['garage', "a!b~c*d'e(f)g-h_i.j", "vorn://garage.vorn/?q=a!b~c*d'e(f)g-h_i.j"],
    ['garage', 'r&d /?#+é', 'vorn://garage.vorn/?q=r%26d%20%2F%3F%23%2B%C3%A9'],
    ['garage', '\ud83d', 'vorn://garage.vorn/?q=%EF%BF%BD'],
  ])('(%j, %j) → %j', (term, query, expected) => {
    expect(promptUrl(term, query)).toBe(expected);
  });
});

describe('submissionFor', () => {
  it.each([
    ['nolt', true, 'nolt'],
    ['Hey Nolt, find me a garage', true, 'vorn://nolt.vorn/?q=garage'],
    ['nolt -> cheap gpu', true, 'vorn://nolt.vorn/?q=cheap%20gpu'],
    ['nolt find', true, 'vorn://nolt.vorn/?q=find'],
    // a realm's own address opens the realm, it is no prompt
    ['vorn://maps.vorn', true, 'maps'],
    ['vorn://maps.vorn/', true, 'maps'],
    ['VORN://Maps.VORN/', true, 'maps'],
    ['vorn://maps.vorn/tiles', true, 'vorn://maps.vorn/?q=tiles'],
    ['  registry  ', true, 'registry'],
    ['   ', true, null],
  ] as [string, boolean, string | null][])('%j → %j', (text, detect, expected) => {
    const match = detect ? detectRealm(text, terms) : null;
    expect(submissionFor(text, match)).toBe(expected);
  });
});
