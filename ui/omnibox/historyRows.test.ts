import { describe, expect, it } from 'vitest';
import type { Visit } from './history';
import { historyRows, lastVisitText, rowAfterRemoval } from './historyRows';

const at = (y: number, m: number, d: number, h = 12) => new Date(y, m - 1, d, h).getTime();
const NOW = at(2026, 3, 10, 9);

describe('lastVisitText', () => {
  it.each([
    ['earlier today', at(2026, 3, 10, 1), 'today'],
    ['late yesterday, less than a day ago', at(2026, 3, 9, 23), 'yesterday'],
    ['three calendar days back', at(2026, 3, 7, 10), '3 days ago'],
    ['not known (recorded before times were kept)', 0, ''],
    ['a clock set back', at(2026, 3, 11), 'today'],
  ])('%s', (_name, last, expected) => {
    expect(lastVisitText(last, NOW)).toBe(expected);
  });
});

describe('historyRows', () => {
  const list: Visit[] = [
    { input: 'nolt -> my test results', address: 'vorn://nolt.vorn/?q=my%20test%20results', count: 2, last: at(2026, 3, 10) },
    { input: 'vorn:maps', address: 'vorn://maps.vorn/', count: 5, last: at(2026, 3, 9) },
    { input: 'garage', address: 'vorn://garage.vorn/', count: 1, last: 0 },
  ];
  const texts = (query: string) => historyRows(list, query, NOW).map((r) => r.text);

  it.each([
    ['everything for an empty search', '  ', ['nolt -> my test results', 'vorn:maps', 'garage']],
    ['by the typed text', 'RESULTS', ['nolt -> my test results']],
    ['by the address, read with its escapes decoded', 'maps.vorn', ['vorn:maps']],
    ['every word, anywhere', 'test nolt', ['nolt -> my test results']],
    ['nothing', 'weather', []],
  ])('finds %s', (_name, query, expected) => {
    expect(texts(query)).toEqual(expected);
  });

  it('says how often and when, and where it went when that says more', () => {
    expect(historyRows(list, '', NOW)).toEqual([
      { address: 'vorn://nolt.vorn/?q=my%20test%20results', text: 'nolt -> my test results', goes: 'nolt.vorn/?q=my test results', when: 'visited 2× · today' },
      { address: 'vorn://maps.vorn/', text: 'vorn:maps', goes: 'maps.vorn', when: 'visited 5× · yesterday' },
      { address: 'vorn://garage.vorn/', text: 'garage', goes: 'garage.vorn', when: 'visited 1×' },
    ]);
  });
});

describe('rowAfterRemoval', () => {
  it.each([
    ['the next row, from the first', ['a', 'b', 'c'], 'a', 'b'],
    ['the next row, from the middle', ['a', 'b', 'c'], 'b', 'c'],
    ['the row before, from the last', ['a', 'b', 'c'], 'c', 'b'],
    ['none, from the only row', ['a'], 'a', null],
    ['none, for a row not listed', ['a', 'b'], 'x', null],
  ])('%s', (_name, shown, removed, expected) => {
    expect(rowAfterRemoval(shown, removed)).toBe(expected);
  });
});
