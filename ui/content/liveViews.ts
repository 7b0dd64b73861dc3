// Bounded memory: every content view costs a web process, so only the
// active tab's view and those of the most recently used content tabs stay
// alive, up to the Live realm tabs number; the others are discarded. A
// discarded tab keeps its entries and looks like any tab; shown again, it
// asks the shell to load its view from the history the shell kept, and
// shows the realm's page until the content commits, as a first load does.
import type { ContentOpenArgs } from '../bridge/shell/content';
import { contentStep, currentContent } from './history';
import type { ContentTab } from './history';

/** The tab ids, most recently used first, after `activeId` was used; ids of closed tabs are dropped. */
export function noteUse(order: readonly string[], activeId: string, open: readonly { id: string }[]): string[] {
  const ids = new Set(open.map((t) => t.id));
  return [activeId, ...order.filter((id) => id !== activeId)].filter((id) => ids.has(id));
}

/** Whether the tab has a content view with a web process: a discarded one has none, nor one whose process ended. */
export function hasLiveView(tab: ContentTab): boolean {
  const phase = tab.content?.phase;
  return phase !== undefined && phase !== 'discarded' && phase !== 'stopped';
}

/**
 * A view that must not be discarded now: its load or its navigation is
 * under way (what it would show back is not settled yet), or its page does
 * not answer and the tab waits for the user's Stop or Wait.
 */
export function isBusy(tab: ContentTab): boolean {
  const phase = tab.content?.phase;
  return tab.loading || phase === 'pending' || phase === 'unresponsive';
}

export interface LiveCandidate {
  id: string;
  live: boolean;
  busy: boolean;
}

/**
 * The rule. `byRecency` holds the tabs most recently used first. The active
 * tab's view and every busy view are kept whatever `limit` says; the idle
 * views fill what is left of `limit`, most recent first; the rest are
 * discarded. So at most max(limit, active + busy) views live, and once the
 * busy ones settle, at most `limit`. Answers the ids to discard, most
 * recent first.
 */
export function viewsToDiscard(byRecency: readonly LiveCandidate[], activeId: string, limit: number): string[] {
  const live = byRecency.filter((t) => t.live);
  const kept = live.filter((t) => t.id === activeId || t.busy).length;
  let room = Math.max(0, limit - kept);
  const discard: string[] = [];
  for (const tab of live) {
    if (tab.id === activeId || tab.busy) continue;
    if (room > 0) room--;
    else discard.push(tab.id);
  }
  return discard;
}

/** The tabs in `order` (most recent first), then those never used, in strip order. */
export function byRecency<T extends { id: string }>(tabs: readonly T[], order: readonly string[]): T[] {
  const rank = (t: T) => {
    const i = order.indexOf(t.id);
    return i < 0 ? order.length : i;
  };
  return tabs
    .map((t, i) => ({ t, i }))
    .sort((a, b) => rank(a.t) - rank(b.t) || a.i - b.i)
    .map(({ t }) => t);
}

export interface LivePlan {
  /** The active tab, when its view was discarded and its current entry is content: load it again. */
  resume: string | null;
  discard: string[];
}

/** What to do after a change of the tabs: `order` is the use order after noteUse. */
export function livePlan(tabs: readonly ContentTab[], order: readonly string[], activeId: string, limit: number): LivePlan {
  const active = tabs.find((t) => t.id === activeId);
  const resume = active !== undefined && active.content?.phase === 'discarded' && currentContent(active) !== null ? active.id : null;
  // The tab resumed now has its view again by the time the others go.
  const candidates = byRecency(tabs, order).map((t) => ({ id: t.id, live: hasLiveView(t) || t.id === resume, busy: isBusy(t) }));
  return { resume, discard: viewsToDiscard(candidates, activeId, limit) };
}

/** The tab after its view was discarded: nothing loads in it. */
export function discardView<T extends ContentTab>(tab: T): T {
  if (!hasLiveView(tab)) return tab;
  return { ...tab, loading: false, content: { ...tab.content!, phase: 'discarded', awaiting: false, message: '' } };
}

/**
 * A discarded tab shown again: it waits for its page (the realm's page shows
 * meanwhile) and the shell loads the entry it was at, from its kept history.
 */
export function resumeView<T extends ContentTab>(tab: T): { tab: T; open: ContentOpenArgs } | null {
  if (tab.content?.phase !== 'discarded') return null;
  return contentStep(tab, 'reload');
}
