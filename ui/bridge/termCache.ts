import { listTerms } from './commands';
import { BUILTIN_TERM } from './resolver';
import { asciiLower } from './termText';
import type { TermRecord } from './types';

export const TERM_CACHE_MS = 30_000;

export type TermMap = ReadonlyMap<string, TermRecord>;

/**
 * Keeps the term list for 30 s so that typing never costs a backend call per
 * keystroke. Readers that arrive while a fill is in flight share it.
 */
export function createTermCache(load: () => Promise<TermRecord[]>, now: () => number = Date.now) {
  let map: TermMap | null = null;
  let filledAt = 0;
  let pending: Promise<TermMap> | null = null;

  async function fill(): Promise<TermMap> {
    let next: Map<string, TermRecord>;
    try {
      const records = await load();
      next = new Map();
      for (const record of records) {
        if (record && typeof record.term === 'string') next.set(asciiLower(record.term), record);
      }
    } catch {
      next = new Map([[BUILTIN_TERM.term, { ...BUILTIN_TERM }]]);
    }
    map = next;
    filledAt = now();
    return next;
  }

  return {
    read(): Promise<TermMap> {
      if (map !== null && now() - filledAt < TERM_CACHE_MS) return Promise.resolve(map);
      if (pending === null) {
        pending = fill().finally(() => {
          pending = null;
        });
      }
      return pending;
    },
    /** The map as last filled, without triggering a fill. */
    peek(): TermMap | null {
      return map;
    },
  };
}

export const termCache = createTermCache(listTerms);
