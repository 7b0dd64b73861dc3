// The "Your names" list of Settings, a page at a time: a name map can hold
// thousands of entries, and drawing them all makes the page slow to open and
// every key typed elsewhere slow to show.

import { asciiLower } from '../bridge/termText';
import type { NameEntry } from '../bridge/types';

export const NAMES_PAGE_SIZE = 50;

export interface NamesView {
  /** The entries drawn: one page of those that match. */
  rows: NameEntry[];
  /** How many entries match the filter (all of them without one). */
  matching: number;
  /** The page shown, from 0, and how many there are (at least 1). */
  page: number;
  pages: number;
  /** Positions of the first and last row drawn among the matches, from 1; both 0 when none. */
  first: number;
  last: number;
}

/** Whether an entry's label or origin holds `filter`, without regard to ASCII case. */
export function matchesName(entry: NameEntry, filter: string): boolean {
  const f = asciiLower(filter.trim());
  return f.length === 0 || asciiLower(entry.label).includes(f) || asciiLower(entry.origin).includes(f);
}

/** The page `page` (clamped into range) of the entries that match `filter`, in map order. */
export function namesView(entries: readonly NameEntry[], filter: string, page: number, size: number = NAMES_PAGE_SIZE): NamesView {
  const matches = filter.trim().length === 0 ? entries : entries.filter((e) => matchesName(e, filter));
  const pages = Math.max(1, Math.ceil(matches.length / size));
  const shown = Math.min(Math.max(0, Math.floor(page)), pages - 1);
  const rows = matches.slice(shown * size, shown * size + size);
  const first = rows.length === 0 ? 0 : shown * size + 1;
  return { rows, matching: matches.length, page: shown, pages, first, last: first === 0 ? 0 : first + rows.length - 1 };
}

/** "51–100 of 10008", "3 of 3", "none of 12 match". */
export function rangeText(view: NamesView, total: number, filtered: boolean): string {
  if (view.matching === 0) return filtered ? `none of ${total} match` : 'none';
  const span = view.first === view.last ? `${view.first}` : `${view.first}–${view.last}`;
  return filtered ? `${span} of ${view.matching} matching, ${total} in all` : `${span} of ${total}`;
}
