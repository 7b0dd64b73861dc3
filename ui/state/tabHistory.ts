// Each tab's own history: what an answered navigation makes of the tab, and
// which input Back, Forward and Reload resolve again.

import type { NavigateResult } from '../bridge/types';
import type { TabState } from './tabState';
import { tabTitle } from './tabs';

export interface NavigateOptions {
  tabId?: string;
  pushHistory?: boolean;
  historyIndex?: number;
}

/** The tab after its navigation of `input` answered with `result`. */
export function applyNavigationResult(tab: TabState, input: string, result: NavigateResult, options: NavigateOptions): TabState {
  let history = tab.history;
  let historyIndex = tab.historyIndex;
  if (options.historyIndex !== undefined) {
    historyIndex = options.historyIndex;
  } else if (options.pushHistory ?? true) {
    history = [...tab.history.slice(0, tab.historyIndex + 1), input];
    historyIndex = history.length - 1;
  }
  const hit = result.hit ?? null;
  return {
    ...tab,
    loading: false,
    displayUrl: result.url?.display ?? input,
    input,
    hit,
    title: tabTitle(hit, input),
    history,
    historyIndex,
  };
}

/** A navigation that failed beyond every fallback: history and address stay. */
export function applyNavigationFailure(tab: TabState): TabState {
  return { ...tab, loading: false, hit: { kind: 'error', message: 'Navigation failed' }, title: 'Error' };
}

export type HistoryMove = 'back' | 'forward' | 'reload';

/** The input and options for Back, Forward or Reload, or null when the move is not possible. */
/** A content entry is never resolved again: it is null here, and the content step moves onto it. */
export function historyStep(tab: TabState, move: HistoryMove): { input: string; options: NavigateOptions } | null {
  const i = tab.historyIndex;
  if (move === 'back') {
    const input = tab.history[i - 1];
    if (typeof input !== 'string') return null;
    return { input, options: { tabId: tab.id, pushHistory: false, historyIndex: i - 1 } };
  }
  if (move === 'forward') {
    const input = tab.history[i + 1];
    if (typeof input !== 'string') return null;
    return { input, options: { tabId: tab.id, pushHistory: false, historyIndex: i + 1 } };
  }
  const current = tab.history[i];
  if (typeof current !== 'string') return null;
  return { input: current, options: { tabId: tab.id, pushHistory: false } };
}
