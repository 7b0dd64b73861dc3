import { describe, expect, it } from 'vitest';
import { FILLER_WORDS, LEAD_WORDS } from '../bridge/termText';
import type { TermRecord } from '../bridge/types';
import { fillerWordListing, sortTerms, termKey } from './settingsText';

describe('fillerWordListing', () => {
  it('lists fillers, then lead words, each in code-unit order', () => {
    expect(fillerWordListing(['the', 'Hey', 'a'], ['me', 'for'])).toBe('Hey · a · the · for · me');
  });

  it('shows the words of both lists twice', () => {
    const words = fillerWordListing().split(' · ');
    for (const w of ['a', 'an', 'me', 'please', 'pls', 'the']) {
      expect(words.filter((x) => x === w)).toHaveLength(2);
    }
    expect(words.filter((x) => x === 'hey')).toHaveLength(1);
    expect(words.filter((x) => x === 'find')).toHaveLength(1);
  });

  it('keeps the two lists apart rather than merging them', () => {
    const words = fillerWordListing().split(' · ');
    expect(words).toHaveLength(FILLER_WORDS.size + LEAD_WORDS.size);
    expect(words.slice(0, FILLER_WORDS.size)).toEqual([...FILLER_WORDS].sort());
    expect(words.slice(FILLER_WORDS.size)).toEqual([...LEAD_WORDS].sort());
  });
});

describe('sortTerms', () => {
  const t = (term: string, source = 'nolt'): TermRecord => ({ term, handler: 'prompt', description: null, source });
  it('orders by term as the locale does, not by code unit', () => {
    expect(sortTerms([t('zeta'), t('Beta'), t('alpha'), t('éclair')]).map((x) => x.term)).toEqual(['alpha', 'Beta', 'éclair', 'zeta']);
  });
  it('does not reorder the array it was given', () => {
    const list = [t('b'), t('a')];
    sortTerms(list);
    expect(list.map((x) => x.term)).toEqual(['b', 'a']);
  });
  it('identifies a term by source and name', () => {
    expect(termKey(t('nolt', 'builtin'))).toBe('builtin-nolt');
  });
});
