// The tabs closed lately, newest last, for Ctrl+Shift+T: each kept with its
// history and where it stood in the strip.
import type { KeptTab } from './session';
import { keptTab, tabFromKept } from './session';
import { MAX_TABS } from './tabState';
import type { TabState } from './tabState';
import type { TabsState } from './tabs';

/** How many closed tabs can be reopened. */
export const MAX_CLOSED_TABS = 20;

export interface ClosedTab {
  tab: KeptTab;
  /** Its place in the strip when it was closed. */
  index: number;
}

/** The stack after `tab`, at `index`, was closed; the oldest goes past MAX_CLOSED_TABS. */
export function noteClosed(stack: readonly ClosedTab[], tab: TabState, index: number): ClosedTab[] {
  return [...stack, { tab: keptTab(tab), index }].slice(-MAX_CLOSED_TABS);
}

/**
 * The newest closed tab back in its place (or at the end when the strip is
 * shorter now), active and dormant, so it loads as any kept tab does. Null
 * when nothing was closed or the tab limit is reached.
 */
export function reopenClosed(state: TabsState, stack: readonly ClosedTab[], id: string): { state: TabsState; stack: ClosedTab[] } | null {
  const last = stack[stack.length - 1];
  if (last === undefined || state.tabs.length >= MAX_TABS) return null;
  const tabs = state.tabs.slice();
  tabs.splice(Math.min(last.index, tabs.length), 0, tabFromKept(last.tab, id));
  return { state: { tabs, activeId: id }, stack: stack.slice(0, -1) };
}
