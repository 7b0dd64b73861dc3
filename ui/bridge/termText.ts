import type { ParsedTerm } from './types';

// The interface's copies of the backend's term-text rules. They must agree
// with the backend word for word except where parse_term_input notes a
// deliberate difference, because the omnibox and the browser-only resolver
// use them to predict what `navigate` will do.

/** Unicode White_Space, which is not quite what String.prototype.trim removes. */
const WS = '\\t\\n\\v\\f\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000';
const WS_CLASS = new RegExp(`[${WS}]`);
const WS_RUN = new RegExp(`[${WS}]+`);
const LEADING_WS = new RegExp(`^[${WS}]+`);
const TRAILING_WS = new RegExp(`[${WS}]+$`);

export function isWhiteSpace(ch: string): boolean {
  return WS_CLASS.test(ch);
}

export function trim(s: string): string {
  return s.replace(LEADING_WS, '').replace(TRAILING_WS, '');
}

/** Lower-cases A to Z only, as the backend does. */
export function asciiLower(s: string): string {
  return s.replace(/[A-Z]+/g, (m) => m.toLowerCase());
}

export const FILLER_WORDS: ReadonlySet<string> = new Set([
  'hey',
  'hi',
  'hello',
  'yo',
  'sup',
  'ok',
  'okay',
  'alright',
  'please',
  'pls',
  'plz',
  'um',
  'uh',
  'erm',
  'well',
  'so',
  'like',
  'just',
  'can',
  'could',
  'would',
  'will',
  'you',
  'ya',
  'the',
  'a',
  'an',
  'oh',
  'excuse',
  'me',
  'pardon',
  'sir',
  'maam',
  "ma'am",
]);

export const LEAD_WORDS: ReadonlySet<string> = new Set([
  'for',
  'me',
  'a',
  'an',
  'the',
  'some',
  'to',
  'about',
  'please',
  'pls',
  'and',
  'then',
  'find',
  'get',
  'show',
  'open',
  'search',
  'look',
  'up',
  'with',
  'my',
  'your',
]);

/** In the backend's priority order. */
export const ARROWS: readonly string[] = ['->', '\u2192', '=>', '\u2014>', '\u2013>'];

const WORD_END_MARKS = '?;:.,!';
const SENTENCE_END_MARKS = '?.!';

function stripTrailing(s: string, marks: string): string {
  let end = s.length;
  while (end > 0 && marks.includes(s[end - 1]!)) end--;
  return s.slice(0, end);
}

export function tokenize(s: string): string[] {
  return s
    .split(WS_RUN)
    .map(trim)
    .filter((w) => w.length > 0);
}

export function strip_leading_fillers(s: string): { rest: string; stripped: string[] } {
  const words = tokenize(stripTrailing(s, SENTENCE_END_MARKS));
  const stripped: string[] = [];
  while (words.length > 0) {
    const w = asciiLower(stripTrailing(words[0]!, WORD_END_MARKS));
    if (!FILLER_WORDS.has(w)) break;
    words.shift();
    stripped.push(w);
  }
  return { rest: words.join(' '), stripped };
}

export function clean_query(s: string): string {
  let t = trim(s);
  if (t.length > 0 && ((t.startsWith("'") && t.endsWith("'")) || (t.startsWith('"') && t.endsWith('"')))) {
    t = trim(t.slice(1, -1));
  }
  const words = tokenize(t);
  while (words.length > 0) {
    const w = asciiLower(stripTrailing(words[0]!, WORD_END_MARKS));
    if (w.length === 0 || !LEAD_WORDS.has(w)) break;
    words.shift();
  }
  return trim(stripTrailing(words.join(' '), SENTENCE_END_MARKS));
}

export function normalize_term(s: string): string {
  let t = asciiLower(trim(s));
  if (t.startsWith('vorn://')) t = t.slice(7);
  if (t.endsWith('.vorn')) t = t.slice(0, -5);
  return t.replace(/[^a-z0-9_-]/g, '');
}

export function is_valid_term(t: string): boolean {
  return /^[a-z][a-z0-9_-]{0,62}$/.test(t);
}

/** The canonical address of a term request. */
export function display_url(term: string, query: string): string {
  if (query.length === 0) return `vorn://${term}.vorn/`;
  let encoded = '';
  for (const byte of new TextEncoder().encode(query)) {
    const c = String.fromCharCode(byte);
    if (byte === 0x20) encoded += '%20';
    else if (/[A-Za-z0-9\-._~]/.test(c) && byte < 0x80) encoded += c;
    else encoded += '%' + byte.toString(16).toUpperCase().padStart(2, '0');
  }
  return `vorn://${term}.vorn/?q=${encoded}`;
}

/**
 * The arrow whose occurrence is leftmost among those with text before them.
 * Differs from the backend, which splits at the arrow of highest priority:
 * while typing, the first arrow the user wrote is the one they meant.
 */
function leftmostArrow(t: string): { at: number; arrow: string } | null {
  for (let i = 1; i < t.length; i++) {
    for (const arrow of ARROWS) {
      if (t.startsWith(arrow, i)) return { at: i, arrow };
    }
  }
  return null;
}

function firstWord(s: string): string {
  const m = WS_CLASS.exec(s);
  return m ? s.slice(0, m.index) : s;
}

const COLON_LEFT = /^[A-Za-z][A-Za-z0-9_-]{0,62}$/;

/**
 * Reads the input as a request to a term, or gives null.
 *
 * Unlike the backend's reading: the arrow form splits at the leftmost arrow
 * that has text before it (not by arrow priority); the colon form wants white
 * space after the colon and a term-shaped left part; and the vorn-address
 * form removes a single trailing "." from the host, reads the rest with the
 * page's URL parser, prefers "q" over "prompt", and only falls back to the
 * path when that parameter is empty.
 */
export function parse_term_input(input: string): ParsedTerm | null {
  const t = trim(input);
  if (t.length === 0) return null;
  const lower = asciiLower(t);
  if (lower.startsWith('http://') || lower.startsWith('https://') || lower.startsWith('ftp://')) return null;

  const arrow = leftmostArrow(t);
  if (arrow) {
    const left = t.slice(0, arrow.at);
    const right = t.slice(arrow.at + arrow.arrow.length);
    let { rest, stripped } = strip_leading_fillers(left);
    let term = normalize_term(firstWord(rest));
    if (!is_valid_term(term)) {
      // A term that is itself a filler word ("a => b", "hey -> x") is still
      // the term: nothing before the arrow counts as filler then.
      term = normalize_term(tokenize(left)[0] ?? '');
      stripped = [];
      if (!is_valid_term(term)) return null;
    }
    return { raw: t, term, query: clean_query(right), form: 'arrow', stripped };
  }

  if (lower.startsWith('vorn:')) return parseVornAddress(t, lower);

  const colon = t.indexOf(':');
  if (colon >= 0) {
    const left = trim(t.slice(0, colon));
    const after = t.slice(colon + 1);
    const right = trim(after);
    // Stricter than the backend (white space after the colon, a term-shaped
    // left part), so that "note:buy" or a typed time does not read as a request.
    if (right.length > 0 && after.length > 0 && isWhiteSpace(after[0]!) && COLON_LEFT.test(left)) {
      const term = normalize_term(left);
      if (is_valid_term(term)) {
        return { raw: t, term, query: clean_query(right), form: 'colon', stripped: [] };
      }
    }
  }

  const { rest, stripped } = strip_leading_fillers(t);
  const words = tokenize(rest);
  if (words.length === 0) return null;
  const term = normalize_term(stripTrailing(words[0]!, WORD_END_MARKS));
  if (!is_valid_term(term)) return null;
  let query = clean_query(words.slice(1).join(' '));
  if (query.length === 0 && rest.includes(',')) query = clean_query(rest.slice(rest.indexOf(',') + 1));
  return { raw: t, term, query, form: query.length > 0 ? 'speech' : 'bare', stripped };
}

function parseVornAddress(t: string, lower: string): ParsedTerm | null {
  const s = lower.startsWith('vorn://') ? t.slice(7) : t.slice(5);
  const cut = s.search(/[/?#]/);
  const hostPart = cut < 0 ? s : s.slice(0, cut);
  const after = cut < 0 ? '' : s.slice(cut);

  let host = trim(hostPart);
  // One trailing dot only, as the page's URL parser treats a host.
  if (host.endsWith('.')) host = host.slice(0, -1);
  host = asciiLower(host);
  if (host.endsWith('.vorn')) host = host.slice(0, -5);
  const term = normalize_term(host);
  if (!is_valid_term(term)) return null;

  // A placeholder origin keeps "//x" a path instead of a host.
  let url: URL | null = null;
  try {
    url = new URL('http://placeholder' + (after.startsWith('/') ? after : '/' + after));
  } catch {
    url = null;
  }

  let query = '';
  const params = url?.searchParams;
  // The page's URL parser decides the query string: "q" wins over "prompt" wherever it stands.
  const prompt = params?.has('q') ? params.get('q') : params?.has('prompt') ? params.get('prompt') : null;
  if (prompt) {
    // A prompt that cleans to nothing stays empty: the path is no fallback for it here.
    query = clean_query(prompt);
  } else if (url) {
    const path = url.pathname.replace(/^\/+/, '');
    let decoded = '';
    try {
      // A malformed escape gives no query, where the backend keeps it as typed.
      decoded = decodeURIComponent(path);
    } catch {
      decoded = '';
    }
    if (decoded.length > 0) query = clean_query(decoded);
  }
  return { raw: t, term, query, form: query.length > 0 ? 'arrow' : 'bare', stripped: [] };
}
