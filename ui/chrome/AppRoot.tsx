import { useEffect, useRef, useState } from 'preact/hooks';
import { useCurrentState } from '../hooks/useCurrentState';
import { browserStatus, navigate, registrySnapshot } from '../bridge/commands';
import { listenDeepLinks } from '../bridge/deepLinks';
import { takeEarlyKeys } from '../bridge/shell/early-keys';
import type { BrowserStatus } from '../bridge/types';
import { applyNavigationFailure, applyNavigationResult, historyStep } from '../state/tabHistory';
import { historyChangeOf, visitHistory } from '../omnibox/history';
import type { HistoryMove, NavigateOptions } from '../state/tabHistory';
import { useLatest } from '../hooks/useLatest';
import { noteNavigationStart } from '../pages/focusClaim';
import { ResultView } from '../pages/ResultView';
import { replayKeys } from './earlyKeys';
import { footerFigures, UNKNOWN_FIGURES } from '../state/footerFigures';
import type { FooterFigures } from '../state/footerFigures';
import { NavBar } from './NavBar';
import { StatusFooter } from './StatusFooter';
import { TabStrip } from './TabStrip';
import {
  activeTab,
  addHomeTab,
  closeTab as closeTabIn,
  freshHomeTab,
  MAX_TABS,
  moveTab as moveTabIn,
  nextTabId,
  planOpenLink,
  selectTab as selectTabIn,
  shortcutFor,
  updateTab,
} from '../state/tabs';
import type { TabsState } from '../state/tabs';

export function AppRoot() {
  // Every change is computed from the latest state, held at once: it runs
  // ahead of rendering, so two changes made by one event (a new tab, then
  // its navigation) compose instead of the second undoing the first.
  const [state, commit, current] = useCurrentState<TabsState>(() => {
    const first = freshHomeTab(nextTabId());
    return { tabs: [first], activeId: first.id };
  });
  const [status, setStatus] = useState<BrowserStatus | null>(null);
  const [figures, setFigures] = useState<FooterFigures>(UNKNOWN_FIGURES);

  // The newest navigation of each tab: an older one that answers later
  // (say the start-up "home" after a launch link) must not overwrite it.
  const latestNavigation = useRef(new Map<string, number>());
  const navigationCount = useRef(0);

  const navigateTab = async (input: string, options: NavigateOptions = {}): Promise<void> => {
    const tabId = options.tabId ?? activeTab(current.current).id;
    const ticket = ++navigationCount.current;
    latestNavigation.current.set(tabId, ticket);
    const isLatest = () => latestNavigation.current.get(tabId) === ticket;
    noteNavigationStart();
    commit((s) => updateTab(s, tabId, (t) => ({ ...t, loading: true })));
    try {
      const result = await navigate(input);
      visitHistory.note(historyChangeOf(input, result, options));
      if (isLatest()) commit((s) => updateTab(s, tabId, (t) => applyNavigationResult(t, input, result, options)));
    } catch {
      if (isLatest()) commit((s) => updateTab(s, tabId, applyNavigationFailure));
    }
  };

  const newTab = () => {
    const id = nextTabId();
    const next = addHomeTab(current.current, id);
    if (next === null) {
      console.warn(`[NOLT] tab limit (${MAX_TABS}) reached`);
      return;
    }
    commit(() => next);
    void navigateTab('home', { tabId: id, pushHistory: false });
  };

  const closeTab = (id: string) => {
    const { state: next, reset } = closeTabIn(current.current, id);
    commit(() => next);
    if (reset !== null) void navigateTab('home', { tabId: reset, pushHistory: false });
  };

  const selectTab = (id: string) => commit((s) => selectTabIn(s, id));
  const moveTab = (from: number, to: number) => commit((s) => moveTabIn(s, from, to));

  const openLink = (link: string) => {
    const plan = planOpenLink(current.current, link, () => nextTabId());
    if (plan.kind === 'ignore') return;
    commit(() => plan.state);
    void navigateTab(plan.link, { tabId: plan.tabId, pushHistory: plan.pushHistory });
  };

  const stepHistory = (move: HistoryMove) => {
    const step = historyStep(activeTab(current.current), move);
    if (step) void navigateTab(step.input, step.options);
  };

  // The listeners added at mount call the handlers of the latest render.
  const handlers = useLatest({ newTab, closeTab, selectTab, stepHistory, openLink });

  useEffect(() => {
    let alive = true;
    browserStatus()
      .then((s) => alive && setStatus(s))
      .catch(() => undefined);
    registrySnapshot()
      .then((snapshot) => alive && setFigures(footerFigures(snapshot)))
      .catch(() => undefined);
    void navigateTab('home', { tabId: current.current.tabs[0]!.id, pushHistory: false });
    // The keys typed before the interface listened are played back once the
    // launch links are open: they were typed after the launch, so an address
    // typed then is not replaced by a link's tab.
    const replayEarlyKeys = () => void takeEarlyKeys().then((keys) => alive && replayKeys(keys));
    const stopDeepLinks = listenDeepLinks((link) => handlers.current.openLink(link), undefined, undefined, replayEarlyKeys);

    const onKey = (e: KeyboardEvent) => {
      const action = shortcutFor(e, current.current);
      if (action === null) return;
      e.preventDefault();
      const { newTab, closeTab, selectTab, stepHistory } = handlers.current;
      if (action.kind === 'new') newTab();
      else if (action.kind === 'close') closeTab(action.id);
      else if (action.kind === 'reload') stepHistory('reload');
      else selectTab(action.id);
    };
    window.addEventListener('keydown', onKey);
    return () => {
      alive = false;
      stopDeepLinks();
      window.removeEventListener('keydown', onKey);
    };
  }, []);

  const tab = activeTab(state);
  return (
    <div class="flex h-full flex-col overflow-hidden">
      <TabStrip tabs={state.tabs} activeId={tab.id} onSelect={selectTab} onClose={closeTab} onMove={moveTab} onNew={newTab} />
      <NavBar
        tab={tab}
        onBack={() => stepHistory('back')}
        onForward={() => stepHistory('forward')}
        onReload={() => stepHistory('reload')}
        onHome={() => void navigateTab('home')}
        onNavigate={(input) => void navigateTab(input)}
      />
      <main class="relative min-h-0 flex-1 overflow-auto" data-page-area>
        <ResultView
          key={tab.id}
          hit={tab.hit}
          tab={tab}
          onNavigate={(input) => void navigateTab(input, { tabId: tab.id })}
          figures={figures}
        />
      </main>
      <StatusFooter hit={tab.hit} figures={figures} status={status} />
    </div>
  );
}
