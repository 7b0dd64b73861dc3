import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { ARROWS, FILLER_WORDS, LEAD_WORDS, clean_query, display_url, is_valid_term, normalize_term, parse_term_input, strip_leading_fillers, trim } from './termText';

// The readings shared with the backend's tests. A case with an `interface`
// entry is one the interface reads differently on purpose.
interface Reading {
  term: string;
  query: string;
  form: string;
  stripped: string[];
}
interface ParseCase {
  input: string;
  expect: Reading | null;
  interface?: { expect: Reading | null; why: string };
}
interface TermCases {
  words: { filler: string[]; lead: string[]; arrows: string[] };
  parse: ParseCase[];
  stripLeadingFillers: [string, { rest: string; stripped: string[] }][];
  cleanQuery: [string, string][];
  normalizeTerm: [string, string][];
  isValidTerm: [string, boolean][];
}

const cases = JSON.parse(readFileSync(new URL('../../tests/cases/terms.json', import.meta.url), 'utf8')) as TermCases;

describe('parse_term_input', () => {
  it.each(cases.parse)('$input', (c) => {
    const expected = c.interface ? c.interface.expect : c.expect;
    const parsed = parse_term_input(c.input);
    if (expected === null) {
      expect(parsed).toBeNull();
      return;
    }
    expect(parsed).not.toBeNull();
    const { term, query, form, stripped } = parsed!;
    expect({ term, query, form, stripped }).toEqual(expected);
    expect(parsed!.raw).toBe(trim(c.input));
  });
});

describe('text helpers', () => {
  it('use the same word lists as the backend', () => {
    expect([...FILLER_WORDS]).toEqual(cases.words.filler);
    expect([...LEAD_WORDS]).toEqual(cases.words.lead);
    expect([...ARROWS]).toEqual(cases.words.arrows);
  });

  it.each(cases.stripLeadingFillers)('strip_leading_fillers(%j)', (input, expected) => {
    expect(strip_leading_fillers(input)).toEqual(expected);
  });

  it.each(cases.cleanQuery)('clean_query(%j) = %j', (input, expected) => {
    expect(clean_query(input)).toBe(expected);
  });

  it.each(cases.normalizeTerm)('normalize_term(%j) = %j', (input, expected) => {
    expect(normalize_term(input)).toBe(expected);
  });

  it.each(cases.isValidTerm)('is_valid_term(%j) = %j', (input, expected) => {
    expect(is_valid_term(input)).toBe(expected);
  });

  it.each([
    ['garage', '', 'vorn://garage.vorn/'],
    ['garage', 'red car & more', 'vorn://garage.vorn/?q=red%20car%20%26%20more'],
    ['my_realm', 'a~b', 'vorn://my_realm.vorn/?q=a~b'],
    ['x', '+\u00e9', 'vorn://x.vorn/?q=%2B%C3%A9'],
  ])('display_url(%j, %j) = %j', (term, query, expected) => {
    expect(display_url(term, query)).toBe(expected);
  });

  it('trims Unicode white space but not a byte-order mark', () => {
    expect(trim('\u0085\u3000x\u2028')).toBe('x');
    expect(trim('\ufeffx')).toBe('\ufeffx');
  });
});
