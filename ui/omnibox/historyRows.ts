// The history as Settings lists it: one row per place, searched by what
// was typed and where it went, each saying how often and when.

import { asciiLower, trim } from '../bridge/termText';
import { addressDisplayForm } from './display';
import type { Visit } from './history';
import { readableInput } from './suggest';

export interface HistoryRow {
  /** The entry's address: what identifies it, and what removing it takes. */
  address: string;
  /** The input as read. */
  text: string;
  /** Where it went, when that says more than the text. */
  goes: string | null;
  /** "visited 3× · 2 days ago". */
  when: string;
}

const DAY_MS = 86_400_000;

/** When a place was last visited, in words: "today", "yesterday", "3 days ago"; "" when not known. */
export function lastVisitText(last: number, now: number): string {
  if (last <= 0) return '';
  const days = Math.floor(startOfDay(now) / DAY_MS) - Math.floor(startOfDay(last) / DAY_MS);
  if (days <= 0) return 'today';
  if (days === 1) return 'yesterday';
  return `${days} days ago`;
}

// Days counted by the calendar of this machine, not by 24-hour spans.
function startOfDay(time: number): number {
  const d = new Date(time);
  return Date.UTC(d.getFullYear(), d.getMonth(), d.getDate());
}

function rowOf(visit: Visit, now: number): HistoryRow {
  const text = addressDisplayForm(readableInput(visit.input));
  const goes = addressDisplayForm(readableInput(visit.address));
  const last = lastVisitText(visit.last, now);
  return {
    address: visit.address,
    text,
    goes: goes === text ? null : goes,
    when: `visited ${visit.count}×${last ? ` · ${last}` : ''}`,
  };
}

/** The rows whose text or address holds every word of `query` (without regard to case), most recent first. */
export function historyRows(list: readonly Visit[], query: string, now: number): HistoryRow[] {
  const words = asciiLower(trim(query))
    .split(/\s+/)
    .filter((w) => w.length > 0);
  const rows: HistoryRow[] = [];
  for (const visit of list) {
    const row = rowOf(visit, now);
    const hay = asciiLower(`${row.text}\n${row.goes ?? ''}`);
    if (words.every((w) => hay.includes(w))) rows.push(row);
  }
  return rows;
}

/**
 * The row that takes the focus when the row for `removed` goes from `shown`
 * (the addresses listed, in order): the next one, else the one before; null
 * when it was the only row, or not listed.
 */
export function rowAfterRemoval(shown: readonly string[], removed: string): string | null {
  const at = shown.indexOf(removed);
  if (at < 0) return null;
  return shown[at + 1] ?? shown[at - 1] ?? null;
}
