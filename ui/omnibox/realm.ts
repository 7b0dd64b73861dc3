// Realm detection while typing, and the rewrite of a recognised request
// into the address that carries the prompt. Pure functions over the cached
// term map, so typing never costs a backend call.

import { asciiLower, clean_query, normalize_term, parse_term_input, strip_leading_fillers, tokenize, trim } from '../bridge/termText';
import type { TermRecord } from '../bridge/types';

export interface RealmMatch {
  term: string;
  record: TermRecord;
  partialQuery: string;
}

export type TermMapView = ReadonlyMap<string, TermRecord>;

export const DETECT_DELAY_MS = 80;

// Only the three arrows people type; the dash arrows are left to the backend.
const ARROW_FORM = /^([\s\S]+?)[ \t]*(->|\u2192|=>)[ \t]*([\s\S]*)$/;

function firstWordOf(s: string): string {
  return tokenize(s)[0] ?? '';
}

export function detectRealm(text: string, terms: TermMapView): RealmMatch | null {
  const t = trim(text);
  if (t.length === 0) return null;
  const lower = asciiLower(t);
  if (lower.startsWith('http://') || lower.startsWith('https://')) return null;

  const arrow = ARROW_FORM.exec(t);
  if (arrow) {
    const term = normalize_term(firstWordOf(strip_leading_fillers(arrow[1]!).rest));
    const record = terms.get(term);
    return record ? { term, record, partialQuery: trim(arrow[3]!) } : null;
  }

  const words = tokenize(strip_leading_fillers(t).rest);
  if (words.length === 0) return null;
  let word = words[0]!.replace(/[,:;!?.]+$/, '');
  if (asciiLower(word).endsWith('.vorn')) word = word.slice(0, -5);

  if (word.includes('/') || word.includes('://')) {
    const parsed = parse_term_input(t);
    if (!parsed) return null;
    const record = terms.get(parsed.term);
    return record ? { term: parsed.term, record, partialQuery: parsed.query } : null;
  }

  const term = normalize_term(word);
  const record = terms.get(term);
  if (!record) return null;
  return { term, record, partialQuery: clean_query(words.slice(1).join(' ')) };
}

function escapeRegExp(s: string): string {
  return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

/**
 * Whether the text, read as an address the way the backend reads one, is the
 * realm of `term` itself: its name in any case, with or without the scheme,
 * ".vorn" and trailing dots, and nothing after it but a final "/" (an empty
 * query or fragment counts as none).
 */
export function isRealmAddress(text: string, term: string): boolean {
  const t = trim(text);
  const lower = asciiLower(t);
  const scheme = lower.indexOf('://');
  let rest: string;
  if (scheme >= 0) {
    if (lower.slice(0, scheme) !== 'vorn') return false;
    rest = t.slice(scheme + 3);
  } else {
    rest = lower.startsWith('vorn:') ? t.slice(5) : t;
  }
  rest = trim(rest);
  const hash = rest.indexOf('#');
  if (hash >= 0) {
    if (trim(rest.slice(hash + 1)) !== '') return false;
    rest = rest.slice(0, hash);
  }
  const question = rest.indexOf('?');
  if (question >= 0) {
    if (trim(rest.slice(question + 1)) !== '') return false;
    rest = rest.slice(0, question);
  }
  const slash = rest.indexOf('/');
  if (slash >= 0 && slash !== rest.length - 1) return false;
  let host = asciiLower(trim(slash >= 0 ? rest.slice(0, slash) : rest)).replace(/\.+$/, '');
  if (host.endsWith('.vorn')) host = host.slice(0, -5);
  return host.length > 0 && host === asciiLower(term);
}

/** What the user asked of the term when detection left the query empty. */
export function remainderAfterTerm(text: string, term: string): string {
  const arrows = ['->', '\u2192', '=>']
    .map((a) => ({ a, at: text.indexOf(a) }))
    .filter((x) => x.at >= 0)
    .sort((x, y) => x.at - y.at);
  if (arrows.length > 0) return trim(text.slice(arrows[0]!.at + arrows[0]!.a.length));
  // The realm's own address asks nothing of it: it opens the realm.
  if (isRealmAddress(text, term)) return '';
  const prefix = new RegExp(`^(?:(?:hey|hi|hello|yo|the|a|an|please|ok|okay)\\s+)*${escapeRegExp(term)}(?:\\.vorn)?\\s*[,:]?\\s*`, 'i');
  const m = prefix.exec(text);
  return trim(m ? text.slice(m[0].length) : text);
}

const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

/** The address that carries a prompt to a term; the bare term when there is no prompt. */
export function promptUrl(term: string, query: string): string {
  const t = normalize_term(term);
  const q = trim(query);
  if (q.length === 0) return t;
  return `vorn://${t}.vorn/?q=${encodeURIComponent(q.replace(LONE_SURROGATE, '\ufffd'))}`;
}

/** The input that submitting the field navigates to, or null when there is nothing to submit. */
export function submissionFor(text: string, match: RealmMatch | null): string | null {
  const t = trim(text);
  if (t.length === 0) return null;
  if (!match) return t;
  const query = trim(match.partialQuery) || remainderAfterTerm(t, match.term);
  return promptUrl(match.term, query);
}
