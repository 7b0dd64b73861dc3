// The find bar's rules as plain functions: which keys it answers, and how
// its count follows searches, steps and the shell's reports.
import type { FoundReport } from '../bridge/shell/find';
import { stepMatch } from './match';
import type { FindStep } from './match';

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  metaKey: boolean;
}

export type WindowFindAction = 'open' | FindStep;
export type FieldFindAction = FindStep | 'close';

/** A key typed anywhere in the window (or in a content page, sent on by the shell): Ctrl+F opens, F3 and Shift+F3 step. */
export function windowFindKey(e: KeyLike): WindowFindAction | null {
  if (e.altKey || e.metaKey) return null;
  if (e.ctrlKey && (e.key === 'f' || e.key === 'F')) return 'open';
  if (e.key === 'F3' && !e.ctrlKey) return e.shiftKey ? 'previous' : 'next';
  return null;
}

/** A key typed in the bar's field: Return steps forward, Shift+Return back, Escape closes. */
export function fieldFindKey(e: KeyLike): FieldFindAction | null {
  if (e.altKey || e.metaKey || e.ctrlKey) return null;
  if (e.key === 'Enter') return e.shiftKey ? 'previous' : 'next';
  if (e.key === 'Escape') return 'close';
  return null;
}

/**
 * What the bar knows of its search: `current` is 0-based, -1 for none or
 * not known; `tracked`: the steps since the search are all the bar's, so it
 * knows which match is current.
 */
export interface FindStatus {
  query: string;
  caseSensitive: boolean;
  searched: boolean;
  count: number;
  current: number;
  tracked: boolean;
}

export const NO_SEARCH: FindStatus = { query: '', caseSensitive: false, searched: false, count: 0, current: -1, tracked: true };

/** A new search's count is known: its first match is the current one. */
export function afterSearch(status: FindStatus, count: number): FindStatus {
  return { ...status, searched: true, count, current: count > 0 ? 0 : -1, tracked: true };
}

export function afterStep(status: FindStatus, step: FindStep): FindStatus {
  return status.tracked ? { ...status, current: stepMatch(status.current, status.count, step) } : status;
}

/**
 * A content page had the keyboard: a click there moves the place its
 * engine steps from, which the engine does not report. Until the next new
 * search the bar tells the count alone.
 */
export function afterPageFocus(status: FindStatus): FindStatus {
  return status.searched ? { ...status, current: -1, tracked: false } : status;
}

/**
 * A content page's report: only the count of a new search of what the bar
 * holds now counts (the engine starts it at the top of the page); a report
 * of an older text or case, or of a step, changes nothing.
 */
export function afterReport(status: FindStatus, tab: string, report: FoundReport): FindStatus {
  const current = report.tab === tab && report.text === status.query && report.caseSensitive === status.caseSensitive;
  return current && report.direction === 'new' ? afterSearch(status, report.matches) : status;
}
