import { useEffect, useRef, useState } from 'preact/hooks';
import { useCurrentState } from '../hooks/useCurrentState';
import { browserStatus, navigate, registrySnapshot } from '../bridge/commands';
import { hasShell } from '../bridge/invoke';
import { contentOps } from '../bridge/shell/content';
import type { ContentOpenArgs } from '../bridge/shell/content';
import { newTabTarget, openRealmPlan, shortcutKeyInit } from '../content/actions';
import type { ContentEvent, NewTabPlace } from '../content/events';
import { withIcon } from '../content/icons';
import type { TabIcons } from '../content/icons';
import {
  applyReport,
  contentStep,
  currentContent,
  reloadContent,
  showsContent,
  shownContentTab,
  startContent,
  stopLoading,
  waitForContent,
} from '../content/history';
import type { MoveOptions } from '../content/history';
import { overlays } from '../content/overlay';
import { pageKeyAction } from './pageKeys';
import type { PageKeyAction } from './pageKeys';
import { useContentZoom } from './useContentZoom';
import { contentTarget } from '../content/target';
import type { ContentTarget } from '../content/target';
import { sendOp, useContentShell } from '../content/useContentShell';
import { listenDeepLinks } from '../bridge/deepLinks';
import { takeEarlyKeys } from '../bridge/shell/early-keys';
import type { BrowserStatus } from '../bridge/types';
import { applyNavigationFailure, applyNavigationResult, historyStep } from '../state/tabHistory';
import { historyChangeOf, visitHistory } from '../omnibox/history';
import type { HistoryMove, NavigateOptions } from '../state/tabHistory';
import { useLatest } from '../hooks/useLatest';
import { noteNavigationStart } from '../pages/focusClaim';
import { ResultView } from '../pages/ResultView';
import { ContentFaultPage, isContentFault } from '../pages/ContentFaultPage';
import { playEarlyKeys, replayKeys } from './earlyKeys';
import { footerFigures, UNKNOWN_FIGURES } from '../state/footerFigures';
import type { FooterFigures } from '../state/footerFigures';
import { NavBar } from './NavBar';
import { StatusFooter } from './StatusFooter';
import { TabStrip } from './TabStrip';
import { useLiveViews } from './useLiveViews';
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
import type { TabState } from '../state/tabState';
import { ContentNotice } from './ContentNotice';
import { pointedLinkStore } from './pointedLink';
import { DownloadPanel } from './DownloadPanel';
import { FindBar } from '../find/FindBar';
import { useSessionKeeping } from './useSessionKeeping';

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
  // Realm content shows only inside the NOLT window: in a plain browser
  // every hit keeps its own page and no content op is ever sent.
  const [contentOn] = useState(hasShell);
  const [notice, setNotice] = useState<string | null>(null);
  // The icons of the tabs' realm pages, by tab.
  const [icons, setIcons] = useState<TabIcons>({});
  // The link under the pointer in a tab's content, which the footer names.
  const [pointedLinks] = useState(pointedLinkStore);
  // Counts the new tabs opened here: each takes the address field's focus, as in any browser.
  const [addressFocus, setAddressFocus] = useState(0);
  const pageArea = useRef<HTMLElement>(null);
  const zoom = useContentZoom(contentOn, current);
  const session = useSessionKeeping(state, current, commit, setNotice);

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
      if (!isLatest()) return;
      commit((s) => updateTab(s, tabId, (t) => applyNavigationResult(t, input, result, options)));
      const target = contentOn ? contentTarget(result.hit ?? null) : null;
      if (target !== null) openContent(tabId, target, 'replace');
    } catch {
      if (isLatest()) commit((s) => updateTab(s, tabId, applyNavigationFailure));
    }
  };

  // A content load supersedes any navigation of the tab still waiting for its answer.
  const loadContent = (tabId: string, change: (tab: TabState) => { tab: TabState; open: ContentOpenArgs } | null): void => {
    let open: ContentOpenArgs | null = null;
    commit((s) =>
      updateTab(s, tabId, (t) => {
        const step = change(t);
        open = step?.open ?? null;
        return step?.tab ?? t;
      }),
    );
    if (open === null) return;
    latestNavigation.current.set(tabId, ++navigationCount.current);
    sendOp(contentOps.open(open));
  };

  const openContent = (tabId: string, target: ContentTarget, how: 'replace' | 'push') =>
    loadContent(tabId, (t) => startContent(t, target, how));

  // A home tab after the others, made the active one or not; null when no more fit.
  const addTab = (activate: boolean): string | null => {
    const id = nextTabId();
    const next = addHomeTab(current.current, id, activate);
    if (next === null) return null;
    commit(() => next);
    return id;
  };

  const newTab = () => {
    const id = addTab(true);
    if (id === null) {
      console.warn(`[NOLT] tab limit (${MAX_TABS}) reached`);
      return;
    }
    setAddressFocus((n) => n + 1);
    void navigateTab('home', { tabId: id, pushHistory: false });
  };

  // A tab a page's link asked for, after the others; null (and a notice) when no more fit.
  const tabForPage = (place: NewTabPlace): string | null => {
    const id = addTab(place === 'front');
    if (id === null) {
      setNotice(`The page asked for a new tab, but ${MAX_TABS} tabs are open, the most NOLT keeps. Close a tab and follow the link again.`);
    }
    return id;
  };

  const closeTab = (id: string) => {
    const closing = current.current.tabs.find((t) => t.id === id);
    if (closing) session.noteClosed(closing, current.current.tabs.indexOf(closing));
    if (closing?.content) sendOp(contentOps.close(id));
    setIcons((icons) => withIcon(icons, id, null));
    const { state: next, reset } = closeTabIn(current.current, id);
    commit(() => next);
    if (reset !== null) void navigateTab('home', { tabId: reset, pushHistory: false });
  };

  const selectTab = (id: string) => commit((s) => selectTabIn(s, id));

  // A kept tab (restored, reopened) loads once it is active: content as it was, an input resolved again.
  const wakeTab = (id: string) => {
    const tab = current.current.tabs.find((t) => t.id === id);
    if (!tab?.dormant) return;
    commit((s) => updateTab(s, id, (t) => ({ ...t, dormant: false })));
    if (contentOn && currentContent(tab) !== null) {
      loadContent(id, (t) => contentStep(t, 'reload'));
      return;
    }
    const step = historyStep(tab, 'reload');
    void navigateTab(step?.input ?? tab.input, { tabId: id, pushHistory: false });
  };
  const moveTab = (from: number, to: number) => commit((s) => moveTabIn(s, from, to));

  const openLink = (link: string) => {
    const plan = planOpenLink(current.current, link, () => nextTabId());
    if (plan.kind === 'ignore') return;
    commit(() => plan.state);
    void navigateTab(plan.link, { tabId: plan.tabId, pushHistory: plan.pushHistory });
  };

  const stepHistory = (move: HistoryMove, options: MoveOptions = {}) => {
    const tab = activeTab(current.current);
    // Content pages load again as they were, never resolved again.
    if (contentOn && contentStep(tab, move, options) !== null) {
      loadContent(tab.id, (t) => contentStep(t, move, options));
      return;
    }
    const step = historyStep(tab, move);
    if (step) void navigateTab(step.input, step.options);
  };

  const onContentEvent = (event: ContentEvent) => {
    switch (event.kind) {
      case 'committed': {
        pointedLinks.forget(event.tab);
        const before = current.current.tabs.find((t) => t.id === event.tab);
        commit((s) => updateTab(s, event.tab, (t) => applyReport(t, event)));
        // A load the user started from the address field: the keys go to the page it brought.
        if (before?.content?.awaiting && current.current.activeId === event.tab) sendOp(contentOps.focus(event.tab));
        return;
      }
      case 'title':
      case 'progress':
      case 'unresponsive':
      case 'failed':
        commit((s) => updateTab(s, event.tab, (t) => applyReport(t, event)));
        return;
      case 'open_realm': {
        const tab = current.current.tabs.find((t) => t.id === event.tab);
        const plan = tab === undefined ? null : openRealmPlan(tab, event);
        if (plan === null) return;
        // A middle or Ctrl click: the realm opens in a tab of its own, with nothing to go back to.
        const id = event.newTab === undefined ? event.tab : tabForPage(event.newTab);
        if (id === null) return;
        const fresh = id !== event.tab;
        if (plan.kind === 'navigate') void navigateTab(plan.input, { tabId: id, pushHistory: !fresh });
        else openContent(id, plan.target, fresh ? 'replace' : 'push');
        return;
      }
      case 'new_tab': {
        const source = current.current.tabs.find((t) => t.id === event.tab);
        const target = source === undefined ? null : newTabTarget(source, event);
        if (target === null) return;
        const id = tabForPage(event.newTab ?? 'front');
        if (id !== null) openContent(id, target, 'replace');
        return;
      }
      case 'zoom':
        zoom.note(event.label, event.percent);
        return;
      case 'wheel_zoom':
        if (event.tab === current.current.activeId) zoom.zoom(event.move);
        return;
      case 'icon':
        setIcons((icons) => withIcon(icons, event.tab, event.icon));
        return;
      case 'link_hover':
        pointedLinks.point(event.tab, event.link);
        return;
      case 'shortcut': {
        window.dispatchEvent(new KeyboardEvent('keydown', shortcutKeyInit(event)));
        return;
      }
    }
  };

  const reloadFault = (id: string) => loadContent(id, reloadContent);
  const stopContent = (id: string) => {
    sendOp(contentOps.stop(id));
    commit((s) => updateTab(s, id, (t) => applyReport(t, { kind: 'failed', failure: 'stopped', message: '' })));
  };
  const waitContent = (id: string) => commit((s) => updateTab(s, id, waitForContent));

  // Stop: the content view stops, and a navigate still out is answered for nothing.
  const stopLoad = (id: string) => {
    const tab = current.current.tabs.find((t) => t.id === id);
    if (tab === undefined || !tab.loading) return;
    latestNavigation.current.set(id, ++navigationCount.current);
    const { stopView } = stopLoading(tab);
    if (stopView) sendOp(contentOps.stop(id));
    commit((s) => updateTab(s, id, (t) => stopLoading(t).tab));
  };

  const onPageKey = (action: PageKeyAction) => {
    if (action.kind === 'stop') stopLoad(activeTab(current.current).id);
    else if (action.kind === 'reload') stepHistory('reload', { bypass: action.bypass });
    else if (action.kind === 'history') stepHistory(action.move);
    else zoom.zoom(action.move);
  };

  // The listeners added at mount call the handlers of the latest render.
  const handlers = useLatest({ newTab, closeTab, selectTab, stepHistory, openLink, onPageKey, wakeTab });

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
    const replayEarlyKeys = () => void playEarlyKeys(takeEarlyKeys, replayKeys, () => alive);
    // Launch links open beside the kept tabs, so they wait for them.
    const stopDeepLinks = listenDeepLinks(
      (link) => session.afterRestore(() => handlers.current.openLink(link)),
      undefined,
      undefined,
      () => session.afterRestore(replayEarlyKeys),
    );

    const onKey = (e: KeyboardEvent) => {
      const pageAction = pageKeyAction(e, { loading: activeTab(current.current).loading, modalOpen: overlays.isModal() });
      if (pageAction !== null) {
        e.preventDefault();
        handlers.current.onPageKey(pageAction);
        return;
      }
      const action = shortcutFor(e, current.current);
      if (action === null) return;
      e.preventDefault();
      const { newTab, closeTab, selectTab, stepHistory } = handlers.current;
      if (action.kind === 'new') newTab();
      else if (action.kind === 'reopen') session.reopen();
      else if (action.kind === 'close') closeTab(action.id);
      else if (action.kind === 'reload') stepHistory('reload', { bypass: action.bypass });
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
  useEffect(() => {
    if (tab.dormant) handlers.current.wakeTab(tab.id);
  }, [tab.id, tab.dormant]);
  const shownTab = contentOn ? shownContentTab(state.tabs, state.activeId) : null;
  useContentShell({ enabled: contentOn, shownTab, pageArea, onEvent: onContentEvent });
  useLiveViews({ enabled: contentOn, state, commit, loadContent });
  const content = currentContent(tab);
  const phase = tab.content?.phase;
  const fault = content !== null && isContentFault(phase) ? phase : null;
  return (
    <div class="flex h-full flex-col overflow-hidden">
      <TabStrip tabs={state.tabs} activeId={tab.id} icons={icons} onSelect={selectTab} onClose={closeTab} onMove={moveTab} onNew={newTab} />
      <NavBar
        tab={tab}
        onBack={() => stepHistory('back')}
        onForward={() => stepHistory('forward')}
        onReload={(bypass) => stepHistory('reload', { bypass })}
        onStop={() => stopLoad(tab.id)}
        zoom={zoom.levelOf(tab)}
        onResetZoom={() => zoom.zoom('reset')}
        onHome={() => void navigateTab('home')}
        onNavigate={(input) => void navigateTab(input)}
        addressFocus={addressFocus}
      />
      <main
        ref={pageArea}
        class={`relative min-h-0 flex-1 overflow-auto ${shownTab !== null ? 'bg-transparent' : ''}`}
        data-page-area
        data-content-shown={shownTab !== null ? '' : undefined}
      >
        {shownTab !== null ? null : content !== null && fault !== null ? (
          <ContentFaultPage
            key={tab.id}
            fault={fault}
            label={content.label}
            message={tab.content?.message ?? ''}
            onReload={() => reloadFault(tab.id)}
            onStop={() => stopContent(tab.id)}
            onWait={() => waitContent(tab.id)}
          />
        ) : (
          <ResultView
            key={tab.id}
            hit={tab.hit}
            tab={tab}
            onNavigate={(input, place) => {
              // A middle or Ctrl click: the page opens in a tab of its own, with nothing to go back to.
              const tabId = place === undefined ? tab.id : tabForPage(place);
              if (tabId !== null) void navigateTab(input, { tabId, pushHistory: place === undefined });
            }}
            figures={figures}
          />
        )}
      </main>
      <FindBar key={tab.id} pageArea={pageArea} contentTab={shownTab} page={tab.loading ? null : (content?.url ?? tab.hit)} />
      {notice !== null && <ContentNotice text={notice} onDismiss={() => setNotice(null)} />}
      <DownloadPanel enabled={contentOn} />
      <StatusFooter
        hit={tab.hit}
        figures={figures}
        status={status}
        pointing={{ store: pointedLinks, tab: tab.id, shown: showsContent(tab) }}
      />
    </div>
  );
}
