import { describe, expect, it } from 'vitest';
import type { NameEntry } from '../bridge/types';
import { matchesName, namesView, rangeText } from './namesList';

const many: NameEntry[] = Array.from({ length: 10_008 }, (_, i) => ({ label: `name${String(i).padStart(5, '0')}`, origin: `vorn://r${i}.vorn/` }));

describe('namesView', () => {
  it.each<[string, string, number, { labels: string[]; matching: number; page: number; pages: number; first: number; last: number }]>([
    ['the first page of all', '', 0, { labels: ['name00000', 'name00001'], matching: 10_008, page: 0, pages: 201, first: 1, last: 50 }],
    ['a middle page', '', 3, { labels: ['name00150', 'name00151'], matching: 10_008, page: 3, pages: 201, first: 151, last: 200 }],
    ['the last page is short', '', 200, { labels: ['name10000', 'name10001'], matching: 10_008, page: 200, pages: 201, first: 10_001, last: 10_008 }],
    ['a page past the end shows the last', '', 999, { labels: ['name10000', 'name10001'], matching: 10_008, page: 200, pages: 201, first: 10_001, last: 10_008 }],
    ['a negative page shows the first', '', -4, { labels: ['name00000', 'name00001'], matching: 10_008, page: 0, pages: 201, first: 1, last: 50 }],
    ['a filter on the label', 'NAME0999', 0, { labels: ['name09990', 'name09991'], matching: 10, page: 0, pages: 1, first: 1, last: 10 }],
    ['a filter on the origin', 'r10007.', 0, { labels: ['name10007'], matching: 1, page: 0, pages: 1, first: 1, last: 1 }],
    ['a filter matching nothing', 'zzz', 0, { labels: [], matching: 0, page: 0, pages: 1, first: 0, last: 0 }],
  ])('%s', (_name, filter, page, expected) => {
    const view = namesView(many, filter, page);
    expect({
      labels: view.rows.slice(0, 2).map((r) => r.label),
      matching: view.matching,
      page: view.page,
      pages: view.pages,
      first: view.first,
      last: view.last,
    }).toEqual(expected);
    expect(view.rows.length).toBe(view.last - view.first + (view.first === 0 ? 0 : 1));
  });

  it('never draws more than a page, however many names there are', () => {
    for (const page of [0, 1, 100, 200]) expect(namesView(many, '', page).rows.length).toBeLessThanOrEqual(50);
  });
});

describe('matchesName', () => {
  it.each<[string, string, boolean]>([
    ['blank matches all', '  ', true],
    ['part of the label', 'ar', true],
    ['capitals in the filter', 'CAR', true],
    ['part of the origin', 'garage.vorn', true],
    ['neither', 'bike', false],
  ])('%s', (_name, filter, expected) => {
    expect(matchesName({ label: 'car', origin: 'vorn://garage.vorn/' }, filter)).toBe(expected);
  });
});

describe('rangeText', () => {
  it.each<[string, string, number, string]>([
    ['a page of all', '', 1, '51–100 of 10008'],
    ['a filtered page', 'name0999', 0, '1–10 of 10 matching, 10008 in all'],
    ['one match', 'r10007.', 0, '1 of 1 matching, 10008 in all'],
    ['no match', 'zzz', 0, 'none of 10008 match'],
  ])('%s', (_name, filter, page, expected) => {
    expect(rangeText(namesView(many, filter, page), many.length, filter !== '')).toBe(expected);
  });
});
