import { describe, expect, it } from 'vitest';
import { countText, findMatches, foldCase, stepMatch } from './match';
import type { TextSegment } from './match';

const seg = (text: string, breakBefore = false): TextSegment => ({ text, breakBefore });

// Each match as the text it covers, read back from the segments.
function covered(segments: TextSegment[], query: string, caseSensitive: boolean): string[] {
  return findMatches(segments, query, caseSensitive).map(({ start, end }) => {
    let text = '';
    for (let i = start.segment; i <= end.segment; i++) {
      const from = i === start.segment ? start.offset : 0;
      const to = i === end.segment ? end.offset : segments[i]!.text.length;
      text += segments[i]!.text.slice(from, to);
    }
    return text;
  });
}

describe('findMatches', () => {
  const cases: { name: string; segments: TextSegment[]; query: string; caseSensitive: boolean; want: string[] }[] = [
    { name: 'three in one node, any case', segments: [seg('Orbit, orbit and ORBIT')], query: 'orbit', caseSensitive: false, want: ['Orbit', 'orbit', 'ORBIT'] },
    { name: 'case-sensitive keeps only the exact case', segments: [seg('Orbit, orbit and ORBIT')], query: 'orbit', caseSensitive: true, want: ['orbit'] },
    { name: 'across inline nodes', segments: [seg('the orb'), seg('it is'), seg(' here')], query: 'orbit is', caseSensitive: false, want: ['orbit is'] },
    { name: 'never across a block boundary', segments: [seg('orb'), seg('it', true)], query: 'orbit', caseSensitive: false, want: [] },
    { name: 'no overlapping matches', segments: [seg('aaaa')], query: 'aa', caseSensitive: false, want: ['aa', 'aa'] },
    { name: 'empty query finds nothing', segments: [seg('text')], query: '', caseSensitive: false, want: [] },
    { name: 'a folded character that would grow keeps its place', segments: [seg('İstanbul istanbul')], query: 'istanbul', caseSensitive: false, want: ['istanbul'] },
    { name: 'empty nodes between', segments: [seg('or'), seg(''), seg('bit')], query: 'orbit', caseSensitive: false, want: ['orbit'] },
  ];
  for (const c of cases) {
    it(c.name, () => expect(covered(c.segments, c.query, c.caseSensitive)).toEqual(c.want));
  }

  it('gives the segment and offset of each end', () => {
    expect(findMatches([seg('xx ab'), seg('cd yy')], 'abcd', false)).toEqual([{ start: { segment: 0, offset: 3 }, end: { segment: 1, offset: 2 } }]);
    // A match that ends where a node ends belongs to that node, not the next.
    expect(findMatches([seg('ab'), seg('cd')], 'ab', false)).toEqual([{ start: { segment: 0, offset: 0 }, end: { segment: 0, offset: 2 } }]);
  });
});

describe('foldCase', () => {
  it('keeps the length of every character', () => {
    for (const text of ['ÀÉÎ', 'İ', 'ẞ', 'ΣΑΣ']) expect(foldCase(text).length).toBe(text.length);
    expect(foldCase('ÀÉÎ')).toBe('àéî');
  });
});

describe('stepMatch', () => {
  const cases: { name: string; current: number; count: number; step: 'next' | 'previous'; want: number }[] = [
    { name: 'next', current: 0, count: 3, step: 'next', want: 1 },
    { name: 'next wraps to the first', current: 2, count: 3, step: 'next', want: 0 },
    { name: 'previous', current: 2, count: 3, step: 'previous', want: 1 },
    { name: 'previous wraps to the last', current: 0, count: 3, step: 'previous', want: 2 },
    { name: 'none to step through', current: -1, count: 0, step: 'next', want: -1 },
    { name: 'no current: next is the first', current: -1, count: 3, step: 'next', want: 0 },
    { name: 'no current: previous is the last', current: -1, count: 3, step: 'previous', want: 2 },
    { name: 'a current past a shrunk list starts again', current: 5, count: 2, step: 'next', want: 0 },
  ];
  for (const c of cases) it(c.name, () => expect(stepMatch(c.current, c.count, c.step)).toBe(c.want));
});

describe('countText', () => {
  it('reads as the bar shows it', () => {
    expect(countText(1, 3, true)).toBe('2 of 3');
    expect(countText(-1, 3, true)).toBe('3 matches');
    expect(countText(-1, 0, true)).toBe('No matches');
    expect(countText(-1, 0, false)).toBe('');
  });
});
