// Suggestions under the address field, from what the page already holds:
// the built-in page labels, the local names read when the field took the
// focus, the cached term list and the visit history. Nothing here asks the
// backend, so typing costs no command.
//
// Ranking. Every entry gets points for how well it matches (exact, from the
// start, from the start of a later word), a little for its kind, and up to
// USAGE_MAX for how often and how lately it was visited; the most points
// come first. Exact matches outrank everything, so a built-in page is
// always found by its exact label. Entries that reach the same place are
// one entry: the label's wording with the visits' count.

import { BUILTIN_LABELS } from '../bridge/resolver';
import { asciiLower, trim } from '../bridge/termText';
import type { NameEntry, TermRecord } from '../bridge/types';
import { addressDisplayForm } from './display';
import type { Visit } from './history';
import type { TermMapView } from './realm';

export const MAX_SUGGESTIONS = 8;

export type SuggestionKind = 'page' | 'name' | 'term' | 'compute' | 'visit';

/** What each kind is called in the list when it has not been visited. */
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
  /** Why it is offered: "visited 3×", or what it is ("your name", "term"). */
  why: string;
  /** What the typed text may be completed to in the field: a visited entry that matched from the start; else null. */
  completion: string | null;
  /** The address of the history entry behind it, which can be removed; null when it was never visited. */
  visited: string | null;
}

/** The term list split by kind, each part sorted by key; built once per filled term map. */
export interface TermIndex {
  byKind: readonly { kind: SuggestionKind; keys: readonly string[] }[];
  kindOf: ReadonlyMap<string, SuggestionKind>;
}

export interface SuggestionSources {
  names: readonly NameEntry[];
  terms: TermIndex | null;
  visits: readonly Visit[];
  /** The time of the keystroke, for the age of visits. */
  now: number;
}

// How the typed text matched, best first.
const EXACT = 0;
const PREFIX = 1;
const WORD = 2;
const NO_MATCH = -1;

const QUALITY_POINTS = [1000, 50, 20] as const;
const KIND_POINTS: Readonly<Record<SuggestionKind, number>> = { page: 4, name: 3, term: 2, compute: 1, visit: 0 };

export const USAGE_MAX = 40;
const DAY_MS = 86_400_000;
/** Visits fade by half in their first week, and on slowly after. */
const FADE_DAYS = 7;
/** The age assumed for visits recorded before their time was kept. */
const UNKNOWN_AGE_DAYS = 30;
/** Word matches inside a visit start at this many typed characters: "hi" must not dig up "my HIV test results". */
export const WORD_MATCH_MIN_LENGTH = 3;

/**
 * Points for being visited `count` times, the last at `last` (0: unknown):
 * grows with the count, fades with the age, at most USAGE_MAX, so that
 * usage reorders matches of one quality and lifts a much-used word match
 * over unused prefix matches, but never over an exact match.
 */
export function usagePoints(count: number, last: number, now: number): number {
  if (count <= 0) return 0;
  const days = last > 0 ? Math.max(0, now - last) / DAY_MS : UNKNOWN_AGE_DAYS;
  return Math.min(USAGE_MAX, 10 * Math.log2(1 + count / (1 + days / FADE_DAYS)));
}

function labelQuality(key: string, typed: string): number {
  if (key === typed) return EXACT;
  return key.startsWith(typed) ? PREFIX : NO_MATCH;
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
    const kindOf = new Map<string, SuggestionKind>();
    for (const [key, record] of terms) {
      const kind = termKind(record);
      kindOf.set(key, kind);
      let keys = parts.get(kind);
      if (keys === undefined) parts.set(kind, (keys = []));
      keys.push(key);
    }
    index = { byKind: [...parts].map(([kind, keys]) => ({ kind, keys: keys.sort() })), kindOf };
    termIndexes.set(terms, index);
  }
  return index;
}

interface NameIndex {
  /** Lower-cased labels, sorted, each with its entry. */
  sorted: readonly { key: string; entry: NameEntry }[];
  byKey: ReadonlyMap<string, NameEntry>;
}

// Built once per list: the names are read anew each time the field takes the focus.
const nameIndexes = new WeakMap<readonly NameEntry[], NameIndex>();

function nameIndex(names: readonly NameEntry[]): NameIndex {
  let index = nameIndexes.get(names);
  if (index === undefined) {
    const sorted = names
      .map((entry) => ({ key: asciiLower(entry.label), entry }))
      .sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
    index = { sorted, byKey: new Map(sorted.map(({ key, entry }) => [key, entry])) };
    nameIndexes.set(names, index);
  }
  return index;
}

function firstAtOrAfter<T>(items: readonly T[], prefix: string, keyOf: (item: T) => string): number {
  let lo = 0;
  let hi = items.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (keyOf(items[mid]!) < prefix) lo = mid + 1;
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

/** The address a bare label leads to, as the backend shows it. */
export function labelAddress(key: string): string {
  return `vorn://${key}.vorn/`;
}

// "vorn://maps.vorn/": a realm itself, with nothing after it.
const REALM_ADDRESS = /^vorn:\/\/([^/?#]+)\.vorn\/$/;

interface VisitKeys {
  /** The input as read, in display form: the main text of a visit that is no realm. */
  text: string;
  textLower: string;
  /** The address in its display form. */
  shown: string;
  shownLower: string;
  inputLower: string;
  /** The realm's label, when the visit went to a realm itself. */
  realm: string | null;
  /** What ties among visits are broken by: the main text, lower-cased. */
  order: string;
  /** Whether the address, read, says no more than the text (a prompt typed as its address). */
  sameAsText: boolean;
  /** Whether the input as submitted is matched from its start too: not for "vorn:" inputs, whose text is their address. */
  rawPrefix: boolean;
}

// Built once per list: the history hands out a new list with every change.
const visitKeys = new WeakMap<readonly Visit[], VisitKeys[]>();

function keysOf(visits: readonly Visit[]): VisitKeys[] {
  let keys = visitKeys.get(visits);
  if (keys === undefined) {
    keys = visits.map((v) => {
      const text = addressDisplayForm(readableInput(v.input));
      const shown = addressDisplayForm(v.address);
      const realm = REALM_ADDRESS.exec(v.address)?.[1] ?? null;
      return {
        text,
        textLower: asciiLower(text),
        shown,
        shownLower: asciiLower(shown),
        inputLower: asciiLower(v.input),
        realm,
        order: asciiLower(realm ?? text),
        sameAsText: realm === null && readableInput(shown) === text,
        rawPrefix: realm === null && !/^vorn:/i.test(v.input),
      };
    });
    visitKeys.set(visits, keys);
  }
  return keys;
}

// A word starts the text, or follows one of these ("cheap tires", "?q=tires",
// "-> tires"); not a dot, so ".vorn" never counts as a word.
const WORD_BEFORE = /[\s/=>?&,:]/;

function startsAWordAt(text: string, at: number): boolean {
  return at === 0 || WORD_BEFORE.test(text[at - 1]!);
}

/** Where `word` starts a word of `text`, or -1. */
function wordStart(text: string, word: string): number {
  for (let at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
    if (startsAWordAt(text, at)) return at;
  }
  return -1;
}

const typedWords = (typed: string) => typed.split(/\s+/).filter((w) => w.length > 0);

/** Whether every typed word starts some word of `text`, for typed text long enough to mean it. */
function wordsMatch(text: string, words: readonly string[], typedLength: number): boolean {
  return typedLength >= WORD_MATCH_MIN_LENGTH && words.length > 0 && words.every((w) => wordStart(text, w) >= 0);
}

const PAGE_SET: ReadonlySet<string> = new Set(PAGE_LABELS);

interface VisitMatch {
  /** The visit's place in the history. */
  i: number;
  quality: number;
  completion: string | null;
  kind: SuggestionKind;
  usage: number;
  score: number;
  order: string;
}

/** Adds `match` to `best` (best first) when it is among the `size` best so far. */
function keepBest(best: VisitMatch[], match: VisitMatch, size: number): void {
  const before = (a: VisitMatch, b: VisitMatch) => a.score > b.score || (a.score === b.score && a.order < b.order);
  if (best.length >= size && !before(match, best[best.length - 1]!)) return;
  let at = best.length;
  while (at > 0 && before(match, best[at - 1]!)) at--;
  best.splice(at, 0, match);
  if (best.length > size) best.pop();
}

// Typing on adds letters, and every test a visit passes only gets stricter
// as the text grows: a visit that did not match a text cannot match one
// that continues it. So the next key looks only at the visits the last one
// matched. Not across the "vorn:" prefix (it changes the label being
// matched), nor below the length where word matches start.
let lastScan: { visits: readonly Visit[]; text: string; matched: readonly number[] } | null = null;

function* allIndexes(count: number): Iterable<number> {
  for (let i = 0; i < count; i++) yield i;
}

function visitsToScan(visits: readonly Visit[], text: string, label: string): Iterable<number> {
  const last = lastScan;
  if (last !== null && last.visits === visits && label === text && text.startsWith(last.text)) return last.matched;
  return allIndexes(visits.length);
}

function rememberScan(visits: readonly Visit[], text: string, label: string, matched: readonly number[]): void {
  lastScan = label === text && text.length >= WORD_MATCH_MIN_LENGTH ? { visits, text, matched } : null;
}

interface Candidate {
  suggestion: Suggestion;
  quality: number;
  usage: number;
  /** Breaks ties: labels by key, so long runs keep their order. */
  order: string;
}

const score = (c: Candidate) => QUALITY_POINTS[c.quality as 0 | 1 | 2] + KIND_POINTS[c.suggestion.kind] + c.usage;

function compareCandidates(a: Candidate, b: Candidate): number {
  return score(b) - score(a) || (a.order < b.order ? -1 : a.order > b.order ? 1 : 0);
}

const visitedText = (count: number) => `visited ${count}×`;

/**
 * Up to MAX_SUGGESTIONS suggestions for the typed text, best first, one per
 * destination. Every label source hands over only as many of its first keys
 * as could still make the list (visited ones arrive through their visits),
 * so a keystroke costs a few binary searches and one pass over the visits,
 * however long the term and name lists.
 */
export function suggest(typed: string, sources: SuggestionSources): Suggestion[] {
  const text = asciiLower(trim(typed));
  if (text.length === 0) return [];
  // "vorn://gar" still means the realm "gar…".
  const label = text.replace(/^vorn:(?:\/\/)?/, '');
  const found = new Map<string, Candidate>();
  const names = nameIndex(sources.names);

  // A place reached by two labels (a page and a name of the same label) is
  // the first one's: pages answer before names, names before terms.
  const addLabel = (kind: SuggestionKind, shown: string, key: string, goes: string, quality: number) => {
    const address = labelAddress(key);
    const earlier = found.get(address);
    if (earlier !== undefined) {
      earlier.quality = Math.min(earlier.quality, quality);
      return;
    }
    found.set(address, {
      suggestion: { kind, text: shown, input: shown, goes, why: KIND_TEXT[kind], completion: shown, visited: null },
      quality,
      usage: 0,
      order: key,
    });
  };

  if (label.length > 0) {
    for (const page of PAGE_LABELS) {
      const quality = labelQuality(page, label);
      if (quality !== NO_MATCH) addLabel('page', page, page, `vorn://${page}.vorn`, quality);
    }
    // A label taken above must not cost the list a place: so many more are handed over.
    const wanted = () => MAX_SUGGESTIONS + found.size;
    const firstName = firstAtOrAfter(names.sorted, label, (n) => n.key);
    for (let i = firstName, end = firstName + wanted(); i < names.sorted.length && i < end && names.sorted[i]!.key.startsWith(label); i++) {
      const { key, entry } = names.sorted[i]!;
      addLabel('name', entry.label, key, entry.origin, labelQuality(key, label));
    }
    for (const { kind, keys } of sources.terms?.byKind ?? []) {
      const first = firstAtOrAfter(keys, label, (k) => k);
      for (let i = first, end = first + wanted(); i < keys.length && i < end && keys[i]!.startsWith(label); i++) {
        addLabel(kind, keys[i]!, keys[i]!, `vorn://${keys[i]!}.vorn`, labelQuality(keys[i]!, label));
      }
    }
  }

  const keys = keysOf(sources.visits);
  const words = typedWords(text);
  // Only the best of the visits that reach no label above can make the list.
  const wanted = MAX_SUGGESTIONS + found.size;
  const best: VisitMatch[] = [];
  const matched: number[] = [];
  for (const i of visitsToScan(sources.visits, text, label)) {
    const k = keys[i]!;
    let quality = NO_MATCH;
    let completion: string | null = null;
    if (k.inputLower === text || k.textLower === text || k.shownLower === text || k.realm === label) {
      quality = EXACT;
      completion = k.realm ?? k.text;
    } else if (k.realm !== null && label.length > 0 && k.realm.startsWith(label)) {
      quality = PREFIX;
      completion = k.realm;
    } else if (k.textLower.startsWith(text)) {
      quality = PREFIX;
      completion = k.text;
    } else if (k.shownLower.startsWith(text)) {
      quality = PREFIX;
      completion = k.shown;
    } else if (k.rawPrefix && k.inputLower.startsWith(text)) {
      // Typed as submitted, escapes and all.
      quality = PREFIX;
      completion = sources.visits[i]!.input;
    } else if (wordsMatch(k.textLower, words, text.length)) {
      quality = WORD;
    }
    if (quality === NO_MATCH) continue;
    matched.push(i);

    const visit = sources.visits[i]!;
    const usage = usagePoints(visit.count, visit.last, sources.now);
    const earlier = found.get(visit.address);
    if (earlier !== undefined) {
      // The label's wording stays; the visits give their weight and their reason.
      earlier.quality = Math.min(earlier.quality, quality);
      earlier.usage = usage;
      earlier.suggestion = { ...earlier.suggestion, why: visitedText(visit.count), visited: visit.address };
      continue;
    }
    // A realm visited but beyond the labels handed over above still says what it is.
    const kind: SuggestionKind =
      k.realm === null
        ? 'visit'
        : PAGE_SET.has(k.realm)
          ? 'page'
          : names.byKey.has(k.realm)
            ? 'name'
            : (sources.terms?.kindOf.get(k.realm) ?? 'visit');
    keepBest(
      best,
      { i, quality, completion, kind, usage, score: QUALITY_POINTS[quality as 0 | 1 | 2] + KIND_POINTS[kind] + usage, order: k.order },
      wanted,
    );
  }
  rememberScan(sources.visits, text, label, matched);

  for (const { i, quality, completion, kind, usage, order } of best) {
    const k = keys[i]!;
    const visit = sources.visits[i]!;
    found.set(visit.address, {
      suggestion: {
        kind,
        text: k.realm ?? k.text,
        input: k.realm ?? visit.input,
        // A prompt's address only says again what its text says.
        goes: kind === 'name' ? names.byKey.get(k.realm!)!.origin : k.sameAsText ? '' : visit.address,
        why: visitedText(visit.count),
        completion,
        visited: visit.address,
      },
      quality,
      usage,
      order,
    });
  }

  // Only a place the user has been to completes the typed text: a label
  // never visited would take over Return from what was typed.
  const ranked = [...found.values()].sort(compareCandidates);
  return ranked
    .slice(0, MAX_SUGGESTIONS)
    .map(({ suggestion, quality }) => (quality === WORD || suggestion.visited === null ? { ...suggestion, completion: null } : suggestion));
}

/**
 * The field's text with the top suggestion completed inline, or null: only
 * when it continues exactly what was typed (compared without regard to
 * case, the typed part kept as typed).
 */
export function inlineCompletion(typed: string, top: Suggestion | undefined): string | null {
  const completion = top?.completion;
  if (!completion || completion.length <= typed.length || typed.length === 0) return null;
  if (asciiLower(completion.slice(0, typed.length)) !== asciiLower(typed)) return null;
  return typed + completion.slice(typed.length);
}

export interface TextPart {
  text: string;
  /** Part of what was typed. */
  typed: boolean;
}

/**
 * `text` cut into the parts that match what was typed and the rest, for the
 * list to show the typed part in bold: the typed text where `text` starts
 * with it, else each typed word where it starts a word.
 */
export function typedParts(text: string, typed: string): TextPart[] {
  const lower = asciiLower(text);
  const t = asciiLower(trim(typed));
  const ranges: [number, number][] = [];
  const prefix = [t, t.replace(/^vorn:(?:\/\/)?/, '')].find((p) => p.length > 0 && lower.startsWith(p));
  if (prefix !== undefined) {
    ranges.push([0, prefix.length]);
  } else {
    for (const word of typedWords(t)) {
      const at = wordStart(lower, word);
      if (at >= 0) ranges.push([at, at + word.length]);
    }
    ranges.sort((a, b) => a[0] - b[0]);
  }
  const parts: TextPart[] = [];
  let at = 0;
  for (const [start, end] of ranges) {
    if (end <= at) continue;
    if (start > at) parts.push({ text: text.slice(at, start), typed: false });
    parts.push({ text: text.slice(Math.max(at, start), end), typed: true });
    at = end;
  }
  if (at < text.length) parts.push({ text: text.slice(at), typed: false });
  return parts;
}

/** The next selection for Up (-1) or Down (+1): past either end the typed text comes back. */
export function stepSelection(active: number, by: 1 | -1, count: number): number {
  const next = active + by;
  if (next < -1) return count - 1;
  if (next >= count) return -1;
  return next;
}
