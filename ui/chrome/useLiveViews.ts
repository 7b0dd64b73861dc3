// Keeps the number of live content views within the Live realm tabs
// setting as the tabs change (see ../content/liveViews.ts for the rule). Runs after
// the shell heard which view is shown, so it never asks to discard that one.
import { useEffect, useRef } from 'preact/hooks';
import { contentOps } from '../bridge/shell/content';
import type { ContentOpenArgs } from '../bridge/shell/content';
import { updateTab } from '../state/tabs';
import type { TabsState } from '../state/tabs';
import type { TabState } from '../state/tabState';
import { useLiveTabs } from '../content/liveLimit';
import { discardView, livePlan, noteUse, resumeView } from '../content/liveViews';
import { sendOp } from '../content/useContentShell';

export interface LiveViewsOptions {
  enabled: boolean;
  state: TabsState;
  commit: (update: (s: TabsState) => TabsState) => void;
  /** Starts a content load of a tab, as the app root does for every other one. */
  loadContent: (tabId: string, change: (tab: TabState) => { tab: TabState; open: ContentOpenArgs } | null) => void;
}

export function useLiveViews({ enabled, state, commit, loadContent }: LiveViewsOptions): void {
  const limit = useLiveTabs(enabled);
  const order = useRef<string[]>([]);
  useEffect(() => {
    if (!enabled) return;
    order.current = noteUse(order.current, state.activeId, state.tabs);
    const plan = livePlan(state.tabs, order.current, state.activeId, limit);
    if (plan.resume !== null) loadContent(plan.resume, resumeView);
    if (plan.discard.length === 0) return;
    commit((s) => plan.discard.reduce((next, id) => updateTab(next, id, discardView), s));
    for (const id of plan.discard) sendOp(contentOps.discard(id));
  }, [enabled, state, limit]);
}
