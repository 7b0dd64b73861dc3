import { describe, expect, it } from 'vitest';
import { afterPageFocus, afterReport, afterSearch, afterStep, fieldFindKey, NO_SEARCH, windowFindKey } from './findBar';
import { countText } from './match';
import type { KeyLike } from './findBar';

const key = (k: string, mods: Partial<KeyLike> = {}): KeyLike => ({ key: k, ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, ...mods });

describe('windowFindKey', () => {
  const cases: { name: string; key: KeyLike; want: ReturnType<typeof windowFindKey> }[] = [
    { name: 'Ctrl+F opens', key: key('f', { ctrlKey: true }), want: 'open' },
    { name: 'Ctrl+Shift+F opens too', key: key('F', { ctrlKey: true, shiftKey: true }), want: 'open' },
    { name: 'F3 steps forward', key: key('F3'), want: 'next' },
    { name: 'Shift+F3 steps back', key: key('F3', { shiftKey: true }), want: 'previous' },
    { name: 'a plain f is typing', key: key('f'), want: null },
    { name: 'Ctrl+Alt+F is not ours', key: key('f', { ctrlKey: true, altKey: true }), want: null },
    { name: 'Return outside the bar is not ours', key: key('Enter'), want: null },
  ];
  for (const c of cases) it(c.name, () => expect(windowFindKey(c.key)).toBe(c.want));
});

describe('fieldFindKey', () => {
  const cases: { name: string; key: KeyLike; want: ReturnType<typeof fieldFindKey> }[] = [
    { name: 'Return steps forward', key: key('Enter'), want: 'next' },
    { name: 'Shift+Return steps back', key: key('Enter', { shiftKey: true }), want: 'previous' },
    { name: 'Escape closes', key: key('Escape'), want: 'close' },
    { name: 'Ctrl+Return is not ours', key: key('Enter', { ctrlKey: true }), want: null },
    { name: 'letters are typing', key: key('a'), want: null },
  ];
  for (const c of cases) it(c.name, () => expect(fieldFindKey(c.key)).toBe(c.want));
});

describe('the count', () => {
  const typed = { ...NO_SEARCH, query: 'orbit' };

  it('walks three matches forward and back with wrap-around', () => {
    let s = afterSearch(typed, 3);
    const seen = [s.current];
    for (const step of ['next', 'next', 'next', 'previous', 'previous'] as const) {
      s = afterStep(s, step);
      seen.push(s.current);
    }
    expect(seen).toEqual([0, 1, 2, 0, 2, 1]);
  });

  it('tells the count alone once a content page had the keyboard, until a new search', () => {
    const lost = afterPageFocus(afterStep(afterSearch(typed, 3), 'next'));
    expect(countText(lost.current, lost.count, lost.searched)).toBe('3 matches');
    const stepped = afterStep(lost, 'next');
    expect(countText(stepped.current, stepped.count, stepped.searched)).toBe('3 matches');
    const again = afterSearch(stepped, 3);
    expect(countText(again.current, again.count, again.searched)).toBe('1 of 3');
    expect(afterPageFocus(NO_SEARCH)).toEqual(NO_SEARCH);
  });

  it('has no current match when nothing is found', () => {
    const s = afterStep(afterSearch(typed, 0), 'next');
    expect(s).toMatchObject({ searched: true, count: 0, current: -1 });
  });

  const report = { tab: 't1', text: 'orbit', caseSensitive: false, direction: 'new' as const, matches: 3 };
  const cases: { name: string; report: typeof report | (Omit<typeof report, 'direction'> & { direction: 'next' }); counts: boolean }[] = [
    { name: 'a new search of the text held', report, counts: true },
    { name: 'an older text', report: { ...report, text: 'orb' }, counts: false },
    { name: 'the other case', report: { ...report, caseSensitive: true }, counts: false },
    { name: 'another tab', report: { ...report, tab: 't2' }, counts: false },
    { name: 'a step', report: { ...report, direction: 'next' }, counts: false },
  ];
  for (const c of cases) {
    it(`takes a content report's count only for ${c.name}`, () => {
      const after = afterReport(typed, 't1', c.report);
      expect(after).toEqual(c.counts ? { ...typed, searched: true, count: 3, current: 0, tracked: true } : typed);
    });
  }
});
