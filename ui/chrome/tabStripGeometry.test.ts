import { describe, expect, it } from 'vitest';
import { classifyDrag, dropDestination, dropIndex, hiddenTabCounts, pageScroll, revealScroll } from './tabStripGeometry';

describe('dragging', () => {
  it.each([
    [3, 3, 'pending'],
    [-3, 2, 'pending'],
    [12, 2, 'reorder'],
    [-12, 8, 'reorder'],
    [6, 0, 'window'],
    [10, 0, 'window'],
    [11, 8, 'window'],
    [0, 6, 'window'],
  ] as [number, number, string][])('first move (%i, %i) is %s', (dx, dy, expected) => {
    expect(classifyDrag(dx, dy)).toBe(expected);
  });

  const strip = [
    { left: 0, width: 100 },
    { left: 102, width: 100 },
    { left: 204, width: 100 },
  ];
  it.each([
    [-5, 0],
    [49, 0],
    [50, 1],
    [151, 1],
    [152, 2],
    [254, 3],
    [900, 3],
  ])('drop index at x=%i is %i', (x, expected) => {
    expect(dropIndex(strip, x)).toBe(expected);
  });

  it.each([
    [0, 3, 3, 2],
    [0, 1, 3, null],
    [0, 0, 3, null],
    [2, 0, 3, 0],
    [1, 3, 3, 2],
    [2, 2, 3, null],
  ] as [number, number, number, number | null][])('tab %i dropped at %i of %i lands at %j', (from, t, count, expected) => {
    expect(dropDestination(from, t, count)).toBe(expected);
  });
});

describe('hidden tabs at the ends of the strip', () => {
  // 32 tabs of 100 px with 2 px between them, seen through a 500 px strip with 28 px fades.
  const spans = Array.from({ length: 32 }, (_, i) => ({ left: i * 102, width: 100 }));
  const content = 32 * 102 - 2;
  it.each<[string, number, { start: number; end: number }]>([
    ['scrolled to the start: only the end hides tabs', 0, { start: 0, end: 27 }],
    ['scrolled to the end: only the start hides tabs', content - 500, { start: 27, end: 0 }],
    // Tabs 10 to 14 have their middle between 1020 + 28 and 1520 - 28.
    ['in the middle: both ends, the faded tabs included', 1020, { start: 10, end: 17 }],
    ['a tab whose middle is under the start fade counts as hidden', 30, { start: 1, end: 27 }],
  ])('%s', (_name, scrollLeft, expected) => {
    expect(hiddenTabCounts(spans, scrollLeft, 500, content, 28)).toEqual(expected);
  });

  it('counts none when every tab fits', () => {
    expect(hiddenTabCounts(spans.slice(0, 3), 0, 500, 304, 28)).toEqual({ start: 0, end: 0 });
  });

  it.each<[string, number, 'start' | 'end', number]>([
    ['towards the end by a view less the fades', 0, 'end', 444],
    ['towards the start by the same', 1000, 'start', 556],
    ['never before the start', 100, 'start', 0],
    ['never past the end', content - 600, 'end', content - 500],
  ])('a page %s', (_name, scrollLeft, towards, expected) => {
    expect(pageScroll(scrollLeft, 500, content, 28, towards)).toBe(expected);
  });
});

describe('revealing the active tab', () => {
  it.each<[string, number, number, number, number]>([
    ['a tab in view stays where it is', 100, 200, 120, 100],
    ['a tab past the end comes in, clear of the end fade', 0, 600, 120, 248],
    ['a tab before the start comes in, clear of the start fade', 400, 300, 120, 272],
    ['never before the start', 10, 5, 120, 0],
    ['a fractional right edge is passed, not left a sliver under the fade', 0, 600.4, 120.3, 249],
    ['a fractional left edge is passed the other way', 400, 300.6, 120, 272],
    ['a tab wider than the view keeps no fade room', 0, 600, 520, 620],
  ])('%s', (_name, scrollLeft, left, width, expected) => {
    expect(revealScroll(scrollLeft, 500, left, width, 28)).toBe(expected);
  });
});
