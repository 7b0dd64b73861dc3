// Tab-list operations as plain functions over an immutable state, so the app
// root can apply each one to the latest state (overlapping navigations never
// undo each other) and so they can be tested without a DOM.

import type { ResolveHit } from '../bridge/types';
import { mendScheme } from '../bridge/deepLinks';
import { MAX_TABS } from './tabState';
import type { TabState } from './tabState';

export { MAX_TABS };
export type { TabState };

export interface TabsState {
  tabs: TabState[];
  activeId: string;
}

let tabCounter = 0;

/** "tab-<ms>-<n>", n counting every tab made since the page started. */
export function nextTabId(now: number = Date.now()): string {
  tabCounter += 1;
  return `tab-${now}-${tabCounter}`;
}

export const HOME_DISPLAY_URL = 'vorn://home.vorn/';

export function freshHomeTab(id: string): TabState {
  return {
    id,
    title: 'Home',
    displayUrl: HOME_DISPLAY_URL,
    input: 'home',
    hit: { kind: 'builtin', page: 'home', label: 'home' },
    loading: false,
    history: ['home'],
    historyIndex: 0,
  };
}

export function activeTab(state: TabsState): TabState {
  return state.tabs.find((t) => t.id === state.activeId) ?? state.tabs[0]!;
}

export function activeIndex(state: TabsState): number {
  const i = state.tabs.findIndex((t) => t.id === state.activeId);
  return i < 0 ? 0 : i;
}

/** A home tab after the others, made active unless `activate` is false; null when MAX_TABS are open. */
export function addHomeTab(state: TabsState, id: string, activate = true): TabsState | null {
  if (state.tabs.length >= MAX_TABS) return null;
  return { tabs: [...state.tabs, freshHomeTab(id)], activeId: activate ? id : state.activeId };
}

export interface CloseOutcome {
  state: TabsState;
  /** Set when the last tab was replaced and must be sent home. */
  reset: string | null;
}

export function closeTab(state: TabsState, id: string): CloseOutcome {
  const index = state.tabs.findIndex((t) => t.id === id);
  if (index < 0) return { state, reset: null };
  if (state.tabs.length === 1) {
    return { state: { tabs: [freshHomeTab(id)], activeId: id }, reset: id };
  }
  const tabs = state.tabs.filter((t) => t.id !== id);
  let activeId = state.activeId;
  if (activeTab(state).id === id) activeId = tabs[Math.max(0, index - 1)]!.id;
  return { state: { tabs, activeId }, reset: null };
}

export function selectTab(state: TabsState, id: string): TabsState {
  return state.tabs.some((t) => t.id === id) ? { ...state, activeId: id } : state;
}

export function moveTab(state: TabsState, from: number, to: number): TabsState {
  const n = state.tabs.length;
  if (from === to || from < 0 || to < 0 || from >= n || to >= n) return state;
  const tabs = state.tabs.slice();
  const [moved] = tabs.splice(from, 1);
  tabs.splice(to, 0, moved!);
  return { ...state, tabs };
}

export function updateTab(state: TabsState, id: string, change: (tab: TabState) => TabState): TabsState {
  let touched = false;
  const tabs = state.tabs.map((t) => {
    if (t.id !== id) return t;
    touched = true;
    return change(t);
  });
  return touched ? { ...state, tabs } : state;
}

/** How a deep link is shown, decided against the tabs of the moment. */
export type OpenLinkPlan =
  | { kind: 'ignore' }
  | { kind: 'navigate'; state: TabsState; tabId: string; link: string; pushHistory: true }
  | { kind: 'open'; state: TabsState; tabId: string; link: string; pushHistory: false };

function isBlankHomeTab(tab: TabState): boolean {
  return tab.history.length <= 1 && (tab.input === 'home' || tab.input === '' || tab.displayUrl.startsWith('vorn://home.vorn'));
}

export function planOpenLink(state: TabsState, raw: string, newId: () => string): OpenLinkPlan {
  const link = mendScheme(raw);
  if (link.length === 0) return { kind: 'ignore' };
  if (state.tabs.length === 1 && isBlankHomeTab(state.tabs[0]!)) {
    // The tab takes the link's address at once: a second link arriving before
    // this navigation answers must find the tab taken, not blank.
    const only = { ...state.tabs[0]!, input: link, displayUrl: link };
    return { kind: 'navigate', state: { tabs: [only], activeId: only.id }, tabId: only.id, link, pushHistory: true };
  }
  if (state.tabs.length >= MAX_TABS) {
    return { kind: 'navigate', state, tabId: activeTab(state).id, link, pushHistory: true };
  }
  const id = newId();
  const tab: TabState = {
    id,
    title: '…',
    displayUrl: link,
    input: link,
    hit: null,
    loading: true,
    history: [link],
    historyIndex: 0,
  };
  return { kind: 'open', state: { tabs: [...state.tabs, tab], activeId: id }, tabId: id, link, pushHistory: false };
}

export type ShortcutAction =
  | { kind: 'new' }
  | { kind: 'reopen' }
  | { kind: 'close'; id: string }
  | { kind: 'reload'; id: string; bypass: boolean }
  | { kind: 'select'; id: string };

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

/** The chrome's shortcut for a key press, or null (and then the default action stays). */
export function shortcutFor(press: KeyPress, state: TabsState): ShortcutAction | null {
  if (!press.ctrlKey && !press.metaKey) return null;
  const key = press.key.length === 1 ? press.key.toLowerCase() : press.key;
  const current = activeTab(state);
  if (key === 't') return press.shiftKey ? { kind: 'reopen' } : { kind: 'new' };
  if (key === 'w') return { kind: 'close', id: current.id };
  // Ctrl+Shift+R reloads past the cache.
  if (key === 'r') return { kind: 'reload', id: current.id, bypass: press.shiftKey };
  if (key >= '1' && key <= '9' && key.length === 1) {
    const tab = state.tabs[Number(key) - 1];
    return tab ? { kind: 'select', id: tab.id } : null;
  }
  // Ctrl+Tab and Ctrl+PageDown: the next tab; with Shift, or Ctrl+PageUp, the one before.
  const step = key === 'Tab' ? (press.shiftKey ? -1 : 1) : key === 'PageDown' ? 1 : key === 'PageUp' ? -1 : 0;
  if (step !== 0) {
    const n = state.tabs.length;
    const next = (activeIndex(state) + step + n) % n;
    return { kind: 'select', id: state.tabs[next]!.id };
  }
  return null;
}

function capitalised(s: string): string {
  return s.length === 0 ? s : s[0]!.toUpperCase() + s.slice(1);
}

function withoutVornSuffix(s: string): string {
  return s.toLowerCase().endsWith('.vorn') ? s.slice(0, -5) : s;
}

function hostOf(address: string): string | null {
  try {
    return new URL(address).hostname;
  } catch {
    return null;
  }
}

/** A label for an input that has not resolved (yet). */
export function titleFromInput(input: string): string {
  const t = input.trim();
  if (t.length === 0) return '';
  const lower = t.toLowerCase();
  if (lower.startsWith('vorn://')) {
    const rest = t.slice(7);
    const slash = rest.indexOf('/');
    const name = slash < 0 ? rest : rest.slice(0, slash);
    return withoutVornSuffix(name) || name;
  }
  if (lower.startsWith('http://') || lower.startsWith('https://')) {
    return hostOf(t) ?? [...t].slice(0, 24).join('');
  }
  const slash = t.indexOf('/');
  const head = withoutVornSuffix(slash < 0 ? t : t.slice(0, slash));
  return head || t;
}

export function tabTitle(hit: ResolveHit | null, input: string): string {
  if (hit === null) return titleFromInput(input) || 'New tab';
  switch (hit.kind) {
    case 'builtin':
      return capitalised(hit.page);
    case 'local':
    case 'gateway':
    case 'nolt':
      return hit.label;
    case 'term':
      return hit.query.length > 0 ? `${hit.label} · prompt` : hit.label;
    case 'term_unregistered':
      return hit.label || 'Unregistered';
    case 'legacy':
      return hostOf(hit.url) || 'Web';
    case 'not_found':
      return hit.label || 'Not found';
    case 'error':
      return 'Error';
  }
}
