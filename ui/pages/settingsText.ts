import { FILLER_WORDS, LEAD_WORDS } from '../bridge/termText';
import type { TermRecord } from '../bridge/types';

function codeUnitOrder(words: Iterable<string>): string[] {
  // The default sort compares UTF-16 code units, independent of the locale.
  return [...words].sort();
}

/**
 * Filler words, then the words dropped from the front of a query, each list
 * in code-unit order. A word in both lists appears once per list on purpose:
 * the two lists are applied at different places.
 */
export function fillerWordListing(fillers: Iterable<string> = FILLER_WORDS, leads: Iterable<string> = LEAD_WORDS): string {
  return [...codeUnitOrder(fillers), ...codeUnitOrder(leads)].join(' · ');
}

/** Sorted by `term` the way the reader's locale orders words. */
export function sortTerms(terms: readonly TermRecord[]): TermRecord[] {
  return terms
    .filter((t) => typeof t === 'object' && t !== null && typeof t.term === 'string')
    .slice()
    .sort((a, b) => a.term.localeCompare(b.term));
}

export function termKey(t: TermRecord): string {
  return `${t.source}-${t.term}`;
}
