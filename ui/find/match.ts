// Finding a text in a page's text, as plain functions: the page's text
// comes as segments (one per text node, in document order), a match is a
// position in the segments where it starts and one where it ends, and the
// current match moves through the list with wrap-around. The DOM side is in
// ./pageFind.

/** One text node's text; `breakBefore`: a block boundary lies between it and the segment before. */
export interface TextSegment {
  text: string;
  breakBefore: boolean;
}

/** A place in the segments: segment index and UTF-16 offset in its text. */
export interface TextPoint {
  segment: number;
  offset: number;
}

export interface TextMatch {
  start: TextPoint;
  /** Just past the match's last character. */
  end: TextPoint;
}

// Lower case that keeps every character's length, so that offsets in the
// folded text are offsets in the page's text. A character whose lower case
// is longer ("İ") stays as it is.
function foldedChar(c: string): string {
  const lower = c.toLowerCase();
  return lower.length === c.length ? lower : c;
}

export function foldCase(text: string): string {
  let out = '';
  for (const c of text) out += foldedChar(c);
  return out;
}

/**
 * Every match of `query` in the segments, in order, none overlapping.
 * A match may span segments (inline elements split a word into several
 * nodes) but never a block boundary. Empty query: no match.
 */
export function findMatches(segments: readonly TextSegment[], query: string, caseSensitive: boolean): TextMatch[] {
  if (query.length === 0) return [];
  // The segments joined; a block boundary becomes a character no query holds.
  const starts: number[] = [];
  let joined = '';
  segments.forEach((segment, i) => {
    if (segment.breakBefore && i > 0) joined += '\n';
    starts.push(joined.length);
    joined += segment.text;
  });
  const haystack = caseSensitive ? joined : foldCase(joined);
  const needle = caseSensitive ? query : foldCase(query);
  if (needle.includes('\n')) return [];

  // The point of joined offset `at`; `end` says whether it closes a match
  // (then it belongs to the segment that holds the character before it).
  const pointAt = (at: number, end: boolean): TextPoint => {
    // The last segment that starts before `at` (at or before it, for a start).
    let low = 0;
    let high = starts.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      const start = starts[mid]!;
      if (end ? start < at : start <= at) low = mid;
      else high = mid - 1;
    }
    return { segment: low, offset: at - starts[low]! };
  };

  const matches: TextMatch[] = [];
  for (let at = haystack.indexOf(needle); at !== -1; at = haystack.indexOf(needle, at + needle.length)) {
    matches.push({ start: pointAt(at, false), end: pointAt(at + needle.length, true) });
  }
  return matches;
}

export type FindStep = 'next' | 'previous';

/** The current match after a step, 0-based, wrapping around; -1 when there is none. */
export function stepMatch(current: number, count: number, step: FindStep): number {
  if (count <= 0) return -1;
  if (current < 0 || current >= count) return step === 'next' ? 0 : count - 1;
  return (current + (step === 'next' ? 1 : count - 1)) % count;
}

/** The bar's count: "2 of 3", "No matches", or nothing before a search. */
export function countText(current: number, count: number, searched: boolean): string {
  if (!searched) return '';
  if (count <= 0) return 'No matches';
  return current >= 0 ? `${current + 1} of ${count}` : `${count} matches`;
}
