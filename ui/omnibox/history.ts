// The places this window has been to, kept in the page's local storage so
// that earlier runs can suggest them too. One entry per destination (the
// address a navigation showed, so "maps" and "vorn:maps" are one place),
// with how often and when it was last reached; most recent first.
//
// Bounded three ways: at most HISTORY_LIMIT entries, no entry whose input or
// address is longer than MAX_ENTRY_CHARS (such a visit is not recorded at
// all, rather than kept cut), and the stored text under HISTORY_MAX_BYTES
// (the oldest entries go first).

import type { NavigateResult } from '../bridge/types';
import type { NavigateOptions } from '../state/tabHistory';

export const HISTORY_KEY = 'nolt.history';
export const HISTORY_OPTIONS_KEY = 'nolt.history.options';
export const HISTORY_LIMIT = 500;
export const MAX_ENTRY_CHARS = 2048;
export const HISTORY_MAX_BYTES = 256 * 1024;

export interface Visit {
  /** The input as it was last submitted; choosing the entry submits it again. */
  input: string;
  /** The address the visit showed: what makes two visits one place. */
  address: string;
  /** How many navigations reached it. */
  count: number;
  /** When it was last reached, in milliseconds since the epoch; 0 when not known (older entries). */
  last: number;
}

/** What a navigation adds to the history. */
export type Arrival = Pick<Visit, 'input' | 'address'>;

export interface HistoryOptions {
  /** Whether visits that carry a prompt (an address with a query) are recorded. */
  recordPrompts: boolean;
}

export const DEFAULT_HISTORY_OPTIONS: HistoryOptions = { recordPrompts: true };

/** Whether an arrival is small enough to keep. */
export function fitsEntry(arrival: Arrival): boolean {
  return arrival.input.length <= MAX_ENTRY_CHARS && arrival.address.length <= MAX_ENTRY_CHARS;
}

/** Whether the address carries a prompt: anything after a "?". */
export function isPrompt(address: string): boolean {
  return address.includes('?');
}

/**
 * `list` with the arrival in front: an entry for the same address counts one
 * more visit and takes the newer input; the list is then cut to `limit`.
 */
export function withVisit(list: readonly Visit[], arrival: Arrival, at: number, limit = HISTORY_LIMIT): Visit[] {
  const earlier = list.find((v) => v.address === arrival.address);
  const next: Visit[] = [{ input: arrival.input, address: arrival.address, count: (earlier?.count ?? 0) + 1, last: at }];
  for (const old of list) {
    if (next.length >= limit) break;
    if (old !== earlier) next.push(old);
  }
  return next;
}

/** `list` without the entry for `address`; the same list when there is none. */
export function withoutAddress(list: readonly Visit[], address: string): readonly Visit[] {
  const at = list.findIndex((v) => v.address === address);
  return at < 0 ? list : [...list.slice(0, at), ...list.slice(at + 1)];
}

function utf8Length(text: string): number {
  let bytes = text.length;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c >= 0x80) bytes += c >= 0x800 && (c < 0xd800 || c > 0xdfff) ? 2 : 1;
  }
  return bytes;
}

// Entries are never changed once made, so each is written out once.
const storedForms = new WeakMap<Visit, { part: string; bytes: number }>();

function storedForm(visit: Visit): { part: string; bytes: number } {
  let form = storedForms.get(visit);
  if (form === undefined) {
    const part = JSON.stringify(visit);
    form = { part, bytes: utf8Length(part) };
    storedForms.set(visit, form);
  }
  return form;
}

/**
 * The list cut from the oldest end until its stored text fits in `maxBytes`
 * of UTF-8, and that text.
 */
export function fitHistory(list: readonly Visit[], maxBytes = HISTORY_MAX_BYTES): { list: readonly Visit[]; text: string } {
  const parts: string[] = [];
  // "[", "]" and a comma between entries.
  let size = 1;
  for (const visit of list) {
    const { part, bytes } = storedForm(visit);
    const more = bytes + 1;
    if (size + more > maxBytes) break;
    size += more;
    parts.push(part);
  }
  return { list: parts.length === list.length ? list : list.slice(0, parts.length), text: `[${parts.join(',')}]` };
}

const count = (value: unknown): number => (typeof value === 'number' && Number.isInteger(value) && value > 0 ? value : 1);
const time = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0);

/**
 * The stored list. Entries written before visits were counted ({input,
 * address} only) read as one visit at an unknown time; entries of the wrong
 * shape or beyond the caps are skipped; two entries for one address (older
 * lists kept one per input) become one, with their visits added up.
 */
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
  const byAddress = new Map<string, Visit>();
  for (const item of value) {
    const v = item as Partial<Record<keyof Visit, unknown>> | null;
    if (typeof v?.input !== 'string' || typeof v.address !== 'string') continue;
    const arrival = { input: v.input, address: v.address };
    if (!fitsEntry(arrival)) continue;
    const same = byAddress.get(arrival.address);
    if (same !== undefined) {
      same.count += count(v.count);
      same.last = Math.max(same.last, time(v.last));
      continue;
    }
    if (visits.length >= HISTORY_LIMIT) continue;
    const visit = { ...arrival, count: count(v.count), last: time(v.last) };
    byAddress.set(visit.address, visit);
    visits.push(visit);
  }
  return visits;
}

export function parseHistoryOptions(text: string | null): HistoryOptions {
  try {
    const value = JSON.parse(text ?? 'null') as Partial<HistoryOptions> | null;
    return { recordPrompts: typeof value?.recordPrompts === 'boolean' ? value.recordPrompts : DEFAULT_HISTORY_OPTIONS.recordPrompts };
  } catch {
    return DEFAULT_HISTORY_OPTIONS;
  }
}

/** What a navigation does to the history: add a place, take one away, or nothing. */
export type HistoryChange = { kind: 'record'; arrival: Arrival } | { kind: 'forget'; address: string } | { kind: 'none' };

// Results that lead nowhere: never suggested again, and a place that now
// ends there is dropped.
const LEADS_NOWHERE = new Set(['not_found', 'term_unregistered', 'error']);

/**
 * The change a navigation makes. Moving through a tab's history and the
 * start-up and new-tab "home" change nothing.
 */
export function historyChangeOf(input: string, result: NavigateResult, options: NavigateOptions): HistoryChange {
  if (options.historyIndex !== undefined || options.pushHistory === false) return { kind: 'none' };
  const address = result.url?.display ?? input;
  if (result.hit && LEADS_NOWHERE.has(result.hit.kind)) return result.url ? { kind: 'forget', address } : { kind: 'none' };
  return { kind: 'record', arrival: { input, address } };
}

type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

function pageStorage(): Store | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export interface HistoryEffects {
  storage?: () => Store | null;
  now?: () => number;
}

/**
 * The history, read from storage once and then kept in memory: this page is
 * its only writer. Storage that refuses (full, disabled) leaves the memory
 * copy working for this run. Every change hands out a new list, so readers
 * may keep what they built from the old one by identity.
 */
export function createVisitHistory({ storage = pageStorage, now = Date.now }: HistoryEffects = {}) {
  let visits: readonly Visit[] | null = null;
  let options: HistoryOptions | null = null;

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

  const readOptions = (): HistoryOptions => {
    if (options === null) {
      try {
        options = parseHistoryOptions(storage()?.getItem(HISTORY_OPTIONS_KEY) ?? null);
      } catch {
        options = DEFAULT_HISTORY_OPTIONS;
      }
    }
    return options;
  };

  // What is kept in memory is what was stored, so a later run reads the same.
  const store = (next: readonly Visit[]) => {
    const fitted = fitHistory(next);
    visits = fitted.list;
    try {
      storage()?.setItem(HISTORY_KEY, fitted.text);
    } catch {
      // kept in memory only
    }
  };

  const record = (arrival: Arrival): void => {
    if (!fitsEntry(arrival)) return;
    if (isPrompt(arrival.address) && !readOptions().recordPrompts) return;
    store(withVisit(read(), arrival, now()));
  };

  const forget = (address: string): void => {
    const next = withoutAddress(read(), address);
    if (next !== read()) store(next);
  };

  return {
    read,
    options: readOptions,
    setOptions(next: HistoryOptions): void {
      options = next;
      try {
        storage()?.setItem(HISTORY_OPTIONS_KEY, JSON.stringify(next));
      } catch {
        // applies to this run only
      }
    },
    /** Records an arrival, unless it is too long or a prompt that the options keep out. */
    record,
    forget,
    /** Applies what a navigation did. */
    note(change: HistoryChange): void {
      if (change.kind === 'record') record(change.arrival);
      else if (change.kind === 'forget') forget(change.address);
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

export type VisitHistory = ReturnType<typeof createVisitHistory>;

export const visitHistory = createVisitHistory();
