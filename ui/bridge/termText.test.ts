import { describe, expect, it } from 'vitest';
import {
  clean_query,
  display_url,
  is_valid_term,
  normalize_term,
  parse_term_input,
  strip_leading_fillers,
  trim,
  urlencoding_decode,
} from './termText';

type Row = [input: string, expected: null | [term: string, query: string, form: string, stripped: string[]]];

describe('parse_term_input', () => {
  // Readings shared with the backend.
  const shared: Row[] = [
    ['Hey garage, find me a used car please', ['garage', 'used car please', 'speech', ['hey']]],
    ['please open garage', ['open', 'garage', 'speech', ['please']]],
    ['Hey garage -> find a car?', ['garage', 'car', 'arrow', ['hey']]],
    ['-> cars', null],
    ['vorn://garage.vorn/?q=the', ['garage', '', 'bare', []]],
    ['vorn:my_realm', ['my_realm', '', 'bare', []]],
    ['note: buy milk', ['note', 'buy milk', 'colon', []]],
    ['my garage: tires', ['my', 'garage: tires', 'speech', []]],
    ['garage, please', ['garage', '', 'bare', []]],
    ['garage?', ['garage', '', 'bare', []]],
    ['http://x -> y', null],
    ['HTTPS://shop.test', null],
    ['ftp://files: x', null],
    ['9lives', null],
    ['', null],
    ['   ', null],
    ['hey, um, please', null],
    ['?? -> x', null],
    ['garage:', ['garage', '', 'bare', []]],
    ['vorn://garage.vorn/shop?q=', ['garage', 'shop', 'arrow', []]],
    ['vorn://garage.vorn.vorn', ['garage', '', 'bare', []]],
    ['vorn://a.b.vorn', ['ab', '', 'bare', []]],
    ['vorn://garage.vorn/?q=red+car', ['garage', 'red car', 'arrow', []]],
    ['vorn://garage.vorn/find/a/car', ['garage', 'find/a/car', 'arrow', []]],
    ['hey -> x', ['hey', 'x', 'arrow', []]],
  ];
  // Where the interface deliberately reads differently from the backend.
  const differences: Row[] = [
    // leftmost arrow with text before it, not the arrow of highest priority
    ['a => b -> c', ['a', 'b -> c', 'arrow', []]],
    ['x \u2192 y -> z', ['x', 'y -> z', 'arrow', []]],
    ['-> a -> b', null],
    // the colon form wants white space after the colon and a term-shaped left part
    ['note:buy', ['notebuy', '', 'bare', []]],
    ['no.te: buy', ['note', 'buy', 'speech', []]],
    // "q" wins over "prompt", and a "q" that cleans to nothing stays empty
    ['VORN://Garage.vorn/?prompt=red%20car&q=x', ['garage', 'x', 'arrow', []]],
    ['vorn://garage.vorn/?prompt=red%20car', ['garage', 'red car', 'arrow', []]],
    ['vorn://garage.vorn/find?q=the', ['garage', '', 'bare', []]],
    ['vorn://garage.vorn/bad%zzpath', ['garage', '', 'bare', []]],
    // a "//" after the host stays part of the path
    ['vorn://garage.vorn//tires', ['garage', 'tires', 'arrow', []]],
  ];

  it.each([...shared, ...differences])('%j', (input, expected) => {
    const parsed = parse_term_input(input);
    if (expected === null) {
      expect(parsed).toBeNull();
      return;
    }
    expect(parsed).not.toBeNull();
    const [term, query, form, stripped] = expected;
    expect({ term: parsed!.term, query: parsed!.query, form: parsed!.form, stripped: parsed!.stripped }).toEqual({
      term,
      query,
      form,
      stripped,
    });
    expect(parsed!.raw).toBe(trim(input));
  });
});

describe('text helpers', () => {
  it.each([
    ["'", ''],
    ['"', ''],
    ["'the blue one'", 'blue one'],
    ["'Car'", 'Car'],
    ['find. me, a car!!!', 'car'],
    ['?', ''],
    ['find a car to buy', 'car to buy'],
    ['  for   me  ', ''],
  ])('clean_query(%j) = %j', (input, expected) => {
    expect(clean_query(input)).toBe(expected);
  });

  it.each([
    ['  Vorn://Garage.Vorn  ', 'garage'],
    ['ga rage!', 'garage'],
    ['caf\u00e9', 'caf'],
    ['GARAGE.vorn', 'garage'],
    ['\u00a0nolt\u2003', 'nolt'],
  ])('normalize_term(%j) = %j', (input, expected) => {
    expect(normalize_term(input)).toBe(expected);
  });

  it.each([
    ['a'.repeat(63), true],
    ['a'.repeat(64), false],
    ['', false],
    ['9lives', false],
    ['_x', false],
    ['-x', false],
    ['x_', true],
    ['x-', true],
    ['a', true],
    ['Garage', false],
  ])('is_valid_term(%j) = %j', (input, expected) => {
    expect(is_valid_term(input)).toBe(expected);
  });

  it.each([
    ['a%2', 'a%2'],
    ['%4g', '%4g'],
    ['a+b%21', 'a b!'],
    ['%FF', '\ufffd'],
    ['%C3%A9', '\u00e9'],
    ['100%', '100%'],
  ])('urlencoding_decode(%j) = %j', (input, expected) => {
    expect(urlencoding_decode(input)).toBe(expected);
  });

  it.each([
    ['garage', '', 'vorn://garage.vorn/'],
    ['garage', 'red car & more', 'vorn://garage.vorn/?q=red%20car%20%26%20more'],
    ['my_realm', 'a~b', 'vorn://my_realm.vorn/?q=a~b'],
    ['x', '+\u00e9', 'vorn://x.vorn/?q=%2B%C3%A9'],
  ])('display_url(%j, %j) = %j', (term, query, expected) => {
    expect(display_url(term, query)).toBe(expected);
  });

  it('strips fillers in order and keeps the rest as typed', () => {
    expect(strip_leading_fillers('Hey, OK so Garage please!')).toEqual({ rest: 'Garage please', stripped: ['hey', 'ok', 'so'] });
  });

  it('trims Unicode white space but not a byte-order mark', () => {
    expect(trim('\u0085\u3000x\u2028')).toBe('x');
    expect(trim('\ufeffx')).toBe('\ufeffx');
  });
});
