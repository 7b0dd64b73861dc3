// Suggestions under the address field, from what the page already holds:
// the built-in page labels, the local names read when the field took the
// focus, the cached term list and the visit history. Nothing here asks the
// backend, so typing costs no command.

import { BUILTIN_LABELS } from '../bridge/resolver';
import { trim } from '../bridge/termText';
import type { NameEntry, TermRecord } from '../bridge/types';
import { addressDisplayForm } from './display';
import type { Visit } from './history';
import type { TermMapView } from './realm';

export const MAX_SUGGESTIONS = 8;

export type SuggestionKind = 'page' | 'name' | 'term' | 'compute' | 'visit';

/** What each kind is called in the list. */
export const KIND_TEXT: Readonly<Record<SuggestionKind, string>> = {
  page: 'page',
  name: 'your name',
  term: 'term',
  compute: 'compute',
  visit: 'visit',
};

export interface Suggestion {
  kind: SuggestionKind;
  /** The main text of the entry. */
  text: string;
  /** What choosing it submits. */
  input: string;
  /** Where it goes, shown beside it. */
  goes: string;
}

/** The term list split by kind, each part sorted by key; built once per filled term map. */
export interface TermIndex {
  byKind: readonly { kind: SuggestionKind; keys: readonly string[] }[];
}

export interface SuggestionSources {
  names: readonly NameEntry[];
  terms: TermIndex | null;
  visits: readonly Visit[];
}

// Exact before prefix before a match where a word of a visit starts.
const EXACT = 0;
const PREFIX = 1;
const INSIDE = 2;

const KIND_ORDER: Readonly<Record<SuggestionKind, number>> = { page: 0, name: 1, term: 2, compute: 3, visit: 4 };

interface Ranked {
  suggestion: Suggestion;
  quality: number;
  /** Labels rank by their key; visits by recency, keyed by position. */
  key: string;
  recency: number;
}

function compareRanked(a: Ranked, b: Ranked): number {
  return (
    a.quality - b.quality ||
    KIND_ORDER[a.suggestion.kind] - KIND_ORDER[b.suggestion.kind] ||
    a.recency - b.recency ||
    (a.key < b.key ? -1 : a.key > b.key ? 1 : 0)
  );
}

function labelQuality(key: string, typed: string): number {
  if (key === typed) return EXACT;
  return key.startsWith(typed) ? PREFIX : -1;
}

const PAGE_LABELS = Object.keys(BUILTIN_LABELS).filter((label) => BUILTIN_LABELS[label] !== 'error');

function termKind(record: TermRecord): SuggestionKind {
  if (record.source === 'nolt') return 'compute';
  if (record.source === 'local') return 'name';
  return 'term';
}

const termIndexes = new WeakMap<TermMapView, TermIndex>();

export function termIndex(terms: TermMapView): TermIndex {
  let index = termIndexes.get(terms);
  if (index === undefined) {
    const parts = new Map<SuggestionKind, string[]>();
    for (const [key, record] of terms) {
      const kind = termKind(record);
      let keys = parts.get(kind);
      if (keys === undefined) parts.set(kind, (keys = []));
      keys.push(key);
    }
    index = { byKind: [...parts].map(([kind, keys]) => ({ kind, keys: keys.sort() })) };
    termIndexes.set(terms, index);
  }
  return index;
}

function firstAtOrAfter(keys: readonly string[], prefix: string): number {
  let lo = 0;
  let hi = keys.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (keys[mid]! < prefix) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** A submitted input as people read it: percent-escapes decoded where they can be. */
export function readableInput(input: string): string {
  try {
    return decodeURIComponent(input);
  } catch {
    return input;
  }
}

interface VisitKeys {
  input: string;
  /** The input as read and without "vorn://", lower case: what typing is matched against. */
  text: string;
  /** The address the visit showed, in its display form, lower case. */
  shown: string;
  readable: string;
}

// Built once per list: the history hands out a new list with every change.
const visitKeys = new WeakMap<readonly Visit[], VisitKeys[]>();

function keysOf(visits: readonly Visit[]): VisitKeys[] {
  let keys = visitKeys.get(visits);
  if (keys === undefined) {
    keys = visits.map((v) => {
      const readable = readableInput(v.input);
      return {
        input: v.input.toLowerCase(),
        text: addressDisplayForm(readable).toLowerCase(),
        shown: addressDisplayForm(v.address).toLowerCase(),
        readable,
      };
    });
    visitKeys.set(visits, keys);
  }
  return keys;
}

// A word of a visit starts after one of these ("cheap tires", "?q=tires",
// "-> tires"); not after a dot, so ".vorn" never counts as a word.
const WORD_BEFORE = /[\s/=>?&,:]/;
const INSIDE_MIN_LENGTH = 2;

function startsAWord(text: string, typed: string): boolean {
  for (let at = text.indexOf(typed, 1); at > 0; at = text.indexOf(typed, at + 1)) {
    if (WORD_BEFORE.test(text[at - 1]!)) return true;
  }
  return false;
}

/**
 * Up to MAX_SUGGESTIONS suggestions for the typed text, best first, one per
 * input. Every source hands over only as many of its best as could still make
 * the list, so a keystroke costs a few binary searches and one pass over the
 * visits, however long the term list.
 */
export function suggest(typed: string, sources: SuggestionSources): Suggestion[] {
  const text = trim(typed).toLowerCase();
  if (text.length === 0) return [];
  // "vorn://gar" still means the realm "gar…".
  const label = text.replace(/^vorn:(?:\/\/)?/, '');
  const found: Ranked[] = [];

  if (label.length > 0) {
    for (const page of PAGE_LABELS) {
      const quality = labelQuality(page, label);
      if (quality < 0) continue;
      found.push({ suggestion: { kind: 'page', text: page, input: page, goes: `vorn://${page}.vorn` }, quality, key: page, recency: 0 });
    }
    for (const { label: name, origin } of sources.names) {
      const key = name.toLowerCase();
      const quality = labelQuality(key, label);
      if (quality < 0) continue;
      found.push({ suggestion: { kind: 'name', text: name, input: name, goes: origin }, quality, key, recency: 0 });
    }
    // An entry above may take a term's input, and a taken input must not
    // cost the list a place: so many more are handed over.
    const wanted = MAX_SUGGESTIONS + found.length;
    for (const { kind, keys } of sources.terms?.byKind ?? []) {
      const first = firstAtOrAfter(keys, label);
      for (let i = first; i < keys.length && i < first + wanted && keys[i]!.startsWith(label); i++) {
        const key = keys[i]!;
        found.push({
          suggestion: { kind, text: key, input: key, goes: `vorn://${key}.vorn` },
          quality: key === label ? EXACT : PREFIX,
          key,
          recency: 0,
        });
      }
    }
  }

  // The visits, newest first: the first few of each quality are its best.
  const wanted = MAX_SUGGESTIONS + found.length;
  const byQuality: number[][] = [[], [], []];
  const keys = keysOf(sources.visits);
  const insideToo = text.length >= INSIDE_MIN_LENGTH;
  for (let i = 0; i < keys.length; i++) {
    const k = keys[i]!;
    const quality =
      k.input === text
        ? EXACT
        : k.text.startsWith(text) || k.shown.startsWith(text)
          ? PREFIX
          : insideToo && byQuality[INSIDE]!.length < wanted && startsAWord(k.text, text)
            ? INSIDE
            : -1;
    if (quality >= 0 && byQuality[quality]!.length < wanted) byQuality[quality]!.push(i);
  }
  byQuality.forEach((indexes, quality) => {
    for (const i of indexes) {
      const visit = sources.visits[i]!;
      found.push({
        suggestion: { kind: 'visit', text: keys[i]!.readable, input: visit.input, goes: visit.address },
        quality,
        key: '',
        recency: i,
      });
    }
  });

  found.sort(compareRanked);
  const seen = new Set<string>();
  const list: Suggestion[] = [];
  for (const { suggestion } of found) {
    if (seen.has(suggestion.input)) continue;
    seen.add(suggestion.input);
    list.push(suggestion);
    if (list.length === MAX_SUGGESTIONS) break;
  }
  return list;
}

/** The next selection for Up (-1) or Down (+1): past either end the typed text comes back. */
export function stepSelection(active: number, by: 1 | -1, count: number): number {
  const next = active + by;
  if (next < -1) return count - 1;
  if (next >= count) return -1;
  return next;
}
