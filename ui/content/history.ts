// A content tab's history and state as plain functions. Content entries sit
// in the tab's history beside the typed inputs; moving back, forward or
// reloading onto one asks the shell to load its URL again (never resolving
// anything), and the shell's commit reports put what the content view did
// into the history: a new page pushes an entry, a same-document change
// (pushState, a fragment) rewrites the current one.
import type { ContentOpenArgs, ContentOpenMode } from '../bridge/shell/content';
import type { ResolveHit } from '../bridge/types';
import { hitOfTarget, realmAddress } from './target';
import type { ContentTarget } from './target';

/** One page of realm content in a tab's history. */
export interface ContentEntry {
  kind: 'content';
  label: string;
  base: string;
  gateway: string | null;
  /** The real URL the page came from. */
  url: string;
  /** What the omnibox shows for it ("vorn://<label>.vorn/<rest>"). */
  display: string;
  /** The document's title; empty when it has none. */
  title: string;
}

/** A typed input (resolved again on a move) or a content page. */
export type HistoryEntry = string | ContentEntry;

export function isContentEntry(entry: HistoryEntry | undefined): entry is ContentEntry {
  return typeof entry === 'object' && entry !== null && entry.kind === 'content';
}

/**
 * What the tab shows of its content view:
 * - pending: a load has not committed yet; the tab shows its page for the hit;
 * - shown: the view is visible over the page area;
 * - stopped: its web process ended (crash, memory limit, or the user's Stop);
 * - unreachable: the load failed (gateway down, garbage, TLS);
 * - unresponsive: the page does not answer; the tab offers Stop and Wait;
 * - discarded: its view was destroyed to save memory (see liveViews.ts); the tab shows its page for the hit.
 */
export type ContentPhase = 'pending' | 'shown' | 'stopped' | 'unreachable' | 'unresponsive' | 'discarded';

export interface ContentState {
  /** The realm whose session the tab's view belongs to. */
  label: string;
  phase: ContentPhase;
  /** Set by a load the interface started: its first commit fills the current entry instead of pushing one. */
  awaiting: boolean;
  /** Why the content is not shown (unreachable), as the shell said it. */
  message: string;
  /** The view's estimated progress (0 to 1) while it loads; absent otherwise. */
  progress?: number;
}

/** The part of a tab these functions read and change. */
export interface ContentTab {
  id: string;
  title: string;
  displayUrl: string;
  hit: ResolveHit | null;
  loading: boolean;
  history: HistoryEntry[];
  historyIndex: number;
  content?: ContentState | null;
}

export function currentEntry(tab: ContentTab): HistoryEntry | undefined {
  return tab.history[tab.historyIndex];
}

/** The tab's current entry when it is content, else null. */
export function currentContent(tab: ContentTab): ContentEntry | null {
  const entry = currentEntry(tab);
  return isContentEntry(entry) ? entry : null;
}

/** Whether the page area of this tab shows its content view. */
export function showsContent(tab: ContentTab): boolean {
  return currentContent(tab) !== null && tab.content?.phase === 'shown';
}

/** The tab title for a content entry: the document's title, else the label. */
export function contentTitle(entry: ContentEntry): string {
  return entry.title.trim().length > 0 ? entry.title : entry.label;
}

function openArgs(tabId: string, entry: ContentEntry, mode: ContentOpenMode): ContentOpenArgs {
  return { tab: tabId, label: entry.label, base: entry.base, gateway: entry.gateway, url: entry.url, mode };
}

function withEntry<T extends ContentTab>(tab: T, entry: ContentEntry, history: HistoryEntry[], index: number, phase: ContentPhase): T {
  return {
    ...tab,
    history,
    historyIndex: index,
    hit: hitOfTarget(entry),
    displayUrl: entry.display,
    title: contentTitle(entry),
    loading: true,
    content: { label: entry.label, phase, awaiting: false, message: '' },
  };
}

/**
 * Starts showing `target` in the tab: its entry replaces the current one (the
 * input that resolved to it) or is pushed after it (a link to another
 * realm), and the shell is asked to load it.
 */
export function startContent<T extends ContentTab>(
  tab: T,
  target: ContentTarget,
  how: 'replace' | 'push',
): { tab: T; open: ContentOpenArgs } {
  const entry: ContentEntry = { kind: 'content', ...target, display: realmAddress(target.label), title: '' };
  const keep = how === 'replace' ? tab.historyIndex : tab.historyIndex + 1;
  const history = [...tab.history.slice(0, keep), entry];
  const next = withEntry(tab, entry, history, history.length - 1, 'pending');
  return { tab: { ...next, content: { ...next.content!, awaiting: true } }, open: openArgs(tab.id, entry, 'push') };
}

export type HistoryMove = 'back' | 'forward' | 'reload';

/** How a reload treats the cache: `bypass` (Shift+Reload) fetches every resource afresh. */
export interface MoveOptions {
  bypass?: boolean;
}

/**
 * Back, Forward or Reload when the entry moved to is content: the tab after
 * the move and the load to ask for. Null when that entry is a typed input
 * (it is resolved again as before) or the move is not possible.
 */
export function contentStep<T extends ContentTab>(
  tab: T,
  move: HistoryMove,
  options: MoveOptions = {},
): { tab: T; open: ContentOpenArgs } | null {
  const index = tab.historyIndex + (move === 'back' ? -1 : move === 'forward' ? 1 : 0);
  const entry = tab.history[index];
  if (!isContentEntry(entry)) return null;
  // A view still showing this realm keeps showing until the new page
  // commits, as a browser keeps the old page during a load.
  const phase = tab.content?.label === entry.label && tab.content.phase === 'shown' ? 'shown' : 'pending';
  return {
    tab: withEntry(tab, entry, tab.history, index, phase),
    open: openArgs(tab.id, entry, move !== 'reload' ? 'traverse' : options.bypass === true ? 'reload_bypass' : 'reload'),
  };
}

/** A reload of the current content entry (from a fault page): a fresh load of its URL. */
export function reloadContent<T extends ContentTab>(tab: T): { tab: T; open: ContentOpenArgs } | null {
  const step = contentStep(tab, 'reload');
  if (step === null) return null;
  return { tab: { ...step.tab, content: { ...step.tab.content!, phase: 'pending', message: '' } }, open: step.open };
}

export interface Committed {
  url: string;
  display: string;
  traversal: boolean;
  same_document: boolean;
}

/**
 * The tab after its view committed a page. A commit of a load the interface
 * asked for (first load, traversal, reload) or a same-document change
 * rewrites the current entry; any other commit (a link followed inside the
 * realm) pushes a new entry and drops the forward ones. A commit while the
 * tab shows no content entry (the user went elsewhere) changes nothing.
 */
export function applyCommitted<T extends ContentTab>(tab: T, event: Committed): T {
  const current = currentContent(tab);
  if (current === null || tab.content === null || tab.content === undefined) return tab;
  const rewrite = event.same_document || event.traversal || tab.content.awaiting;
  const page: ContentEntry = rewrite
    ? { ...current, url: event.url, display: event.display }
    : { ...current, url: event.url, display: event.display, title: '' };
  const history = rewrite
    ? tab.history.map((e, i) => (i === tab.historyIndex ? page : e))
    : [...tab.history.slice(0, tab.historyIndex + 1), page];
  return {
    ...tab,
    history,
    historyIndex: rewrite ? tab.historyIndex : history.length - 1,
    displayUrl: page.display,
    title: contentTitle(page),
    content: { ...tab.content, phase: 'shown', awaiting: false, message: '' },
  };
}

/** The document's title became `title`. */
export function applyTitle<T extends ContentTab>(tab: T, title: string): T {
  const current = currentContent(tab);
  if (current === null) return tab;
  const page = { ...current, title };
  return { ...tab, history: tab.history.map((e, i) => (i === tab.historyIndex ? page : e)), title: contentTitle(page) };
}

/** The view's load went on (`progress`, 0 to 1) or ended. */
export function applyProgress<T extends ContentTab>(tab: T, loading: boolean, progress?: number): T {
  if (currentContent(tab) === null) return tab;
  const value = loading ? progress : undefined;
  if (tab.loading === loading && tab.content?.progress === value) return tab;
  return { ...tab, loading, content: tab.content ? { ...tab.content, progress: value } : tab.content };
}

/**
 * The user stopped the tab's load: it no longer loads, and whatever answers
 * later for it (a navigate's result) is the caller's to drop. The content
 * view is asked to stop too only while it loads (a page that no longer
 * answers is ended by a stop, which an idle view must not risk).
 */
export function stopLoading<T extends ContentTab>(tab: T): { tab: T; stopView: boolean } {
  if (!tab.loading) return { tab, stopView: false };
  const content = tab.content ? { ...tab.content, progress: undefined } : tab.content;
  const viewLoads = tab.content?.progress !== undefined || tab.content?.phase === 'pending';
  return { tab: { ...tab, loading: false, content }, stopView: viewLoads };
}

/** The view's process ended, or its load failed. */
export function applyFailed<T extends ContentTab>(tab: T, kind: 'stopped' | 'unreachable', message: string): T {
  if (currentContent(tab) === null || !tab.content) return tab;
  return { ...tab, loading: false, content: { ...tab.content, phase: kind, awaiting: false, message, progress: undefined } };
}

/** The page stopped or started answering again. Only a shown page becomes unresponsive. */
export function applyResponsive<T extends ContentTab>(tab: T, responsive: boolean): T {
  const phase = tab.content?.phase;
  if (!responsive && phase === 'shown') return { ...tab, content: { ...tab.content!, phase: 'unresponsive' } };
  if (responsive && phase === 'unresponsive') return { ...tab, content: { ...tab.content!, phase: 'shown' } };
  return tab;
}

/** The user chose to wait for a page that does not answer: it is shown again. */
export function waitForContent<T extends ContentTab>(tab: T): T {
  return applyResponsive(tab, true);
}

/** Which tab's view is visible: the active tab's, when its current entry is committed content. */
export function shownContentTab(tabs: readonly ContentTab[], activeId: string): string | null {
  const tab = tabs.find((t) => t.id === activeId);
  return tab !== undefined && showsContent(tab) ? tab.id : null;
}

/** A report of the shell about one tab's view. */
export type TabReport =
  | ({ kind: 'committed' } & Committed)
  | { kind: 'title'; title: string }
  | { kind: 'progress'; loading: boolean; progress?: number }
  | { kind: 'failed'; failure: 'stopped' | 'unreachable'; message: string }
  | { kind: 'unresponsive'; responsive: boolean };

/** The tab after a report about its view. */
export function applyReport<T extends ContentTab>(tab: T, report: TabReport): T {
  // A report sent before the view was discarded is about a page no longer there.
  if (tab.content?.phase === 'discarded') return tab;
  switch (report.kind) {
    case 'committed':
      return applyCommitted(tab, report);
    case 'title':
      return applyTitle(tab, report.title);
    case 'progress':
      return applyProgress(tab, report.loading, report.progress);
    case 'failed':
      return applyFailed(tab, report.failure, report.message);
    case 'unresponsive':
      return applyResponsive(tab, report.responsive);
  }
}
