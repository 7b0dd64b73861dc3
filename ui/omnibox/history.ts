// The addresses this window has visited, kept in the page's local storage
// so that earlier runs can suggest them too. Most recent first, one entry
// per input, at most HISTORY_LIMIT entries.

import type { NavigateResult } from '../bridge/types';
import type { NavigateOptions } from './navigation';

export const HISTORY_KEY = 'nolt.history';
export const HISTORY_LIMIT = 500;

export interface Visit {
  /** The input as it was submitted; choosing the visit submits it again. */
  input: string;
  /** The address the visit showed. */
  address: string;
}

/** `list` with `visit` in front, an older visit of the same input dropped, cut to `limit`. */
export function withVisit(list: readonly Visit[], visit: Visit, limit = HISTORY_LIMIT): Visit[] {
  const next = [visit];
  for (const old of list) {
    if (next.length >= limit) break;
    if (old.input !== visit.input) next.push(old);
  }
  return next;
}

/** The stored list; whatever is not a list of visits reads as empty, and a longer list is cut. */
export function parseHistory(text: string | null): Visit[] {
  if (text === null) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const visits: Visit[] = [];
  const seen = new Set<string>();
  for (const item of value) {
    if (visits.length >= HISTORY_LIMIT) break;
    const v = item as Partial<Visit> | null;
    if (typeof v?.input !== 'string' || typeof v.address !== 'string' || seen.has(v.input)) continue;
    seen.add(v.input);
    visits.push({ input: v.input, address: v.address });
  }
  return visits;
}

/**
 * The visit a navigation makes, or null: moving through a tab's history and
 * the start-up and new-tab "home" add no visit, and an input that was no
 * address at all is not worth suggesting again.
 */
export function visitOf(input: string, result: NavigateResult, options: NavigateOptions): Visit | null {
  if (options.historyIndex !== undefined || options.pushHistory === false) return null;
  if (result.hit?.kind === 'error') return null;
  return { input, address: result.url?.display ?? input };
}

type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

function pageStorage(): Store | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

/**
 * The history, read from storage once and then kept in memory: this page is
 * its only writer. Storage that refuses (full, disabled) leaves the memory
 * copy working for this run.
 */
export function createVisitHistory(storage: () => Store | null = pageStorage) {
  let visits: Visit[] | null = null;

  const read = (): readonly Visit[] => {
    if (visits === null) {
      try {
        visits = parseHistory(storage()?.getItem(HISTORY_KEY) ?? null);
      } catch {
        visits = [];
      }
    }
    return visits;
  };

  return {
    read,
    record(visit: Visit): void {
      visits = withVisit(read(), visit);
      try {
        storage()?.setItem(HISTORY_KEY, JSON.stringify(visits));
      } catch {
        // kept in memory only
      }
    },
    clear(): void {
      visits = [];
      try {
        storage()?.removeItem(HISTORY_KEY);
      } catch {
        // nothing stored to clear
      }
    },
  };
}

export const visitHistory = createVisitHistory();
