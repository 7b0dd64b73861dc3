// The window's tabs as they are kept between runs (and as a closed tab is
// kept for reopening): each tab's title, address, input and history, and
// which tab is active. A kept tab comes back dormant: it shows its title and,
// for realm content, its realm's page, and loads nothing until it is active.
import type { ResolveHit } from '../bridge/types';
import { isContentEntry } from '../content/history';
import type { ContentEntry, HistoryEntry } from '../content/history';
import { hitOfTarget } from '../content/target';
import { MAX_TABS } from './tabState';
import type { TabState } from './tabState';
import type { TabsState } from './tabs';

/** The one version of the document written and read. */
export const SESSION_VERSION = 1;
/** History entries kept per tab, around the current one. */
export const MAX_KEPT_ENTRIES = 50;
/** The longest text kept, in UTF-8 bytes; a longer title is cut, a longer address drops its entry. */
export const MAX_KEPT_TEXT_BYTES = 4096;

export interface KeptTab {
  title: string;
  displayUrl: string;
  input: string;
  history: HistoryEntry[];
  historyIndex: number;
}

export interface SessionDocument {
  version: number;
  active: number;
  tabs: KeptTab[];
}

const encoder = new TextEncoder();
const fits = (text: string) => encoder.encode(text).length <= MAX_KEPT_TEXT_BYTES;

/** `text` cut to the byte bound, never inside a character. */
function cut(text: string): string {
  if (fits(text)) return text;
  let out = '';
  for (const ch of text) {
    if (!fits(out + ch)) break;
    out += ch;
  }
  return out;
}

const CONTENT_TEXTS = ['label', 'base', 'url', 'display'] as const;

function keptEntry(entry: HistoryEntry): HistoryEntry | null {
  if (!isContentEntry(entry)) return fits(entry) ? entry : null;
  if (CONTENT_TEXTS.some((key) => !fits(entry[key])) || (entry.gateway !== null && !fits(entry.gateway))) return null;
  const { kind, label, base, gateway, url, display, title } = entry;
  return { kind, label, base, gateway, url, display, title: cut(title) };
}

/** A tab as it is kept: at most MAX_KEPT_ENTRIES entries around its current one, every text within bounds. */
export function keptTab(tab: TabState): KeptTab {
  const start = Math.max(0, Math.min(tab.historyIndex - Math.floor(MAX_KEPT_ENTRIES / 2), tab.history.length - MAX_KEPT_ENTRIES));
  const window = tab.history.slice(start, start + MAX_KEPT_ENTRIES);
  const history: HistoryEntry[] = [];
  let historyIndex = 0;
  window.forEach((entry, i) => {
    const kept = keptEntry(entry);
    if (i + start === tab.historyIndex) historyIndex = Math.max(0, kept === null ? history.length - 1 : history.length);
    if (kept !== null) history.push(kept);
  });
  if (history.length === 0) history.push('home');
  return {
    title: cut(tab.title),
    displayUrl: fits(tab.displayUrl) ? tab.displayUrl : '',
    input: fits(tab.input) ? tab.input : '',
    history,
    historyIndex: Math.min(historyIndex, history.length - 1),
  };
}

/** What is written for the window's tabs (the first MAX_TABS of them). */
export function sessionOf(state: TabsState): SessionDocument {
  const tabs = state.tabs.slice(0, MAX_TABS);
  const active = Math.max(
    0,
    tabs.findIndex((t) => t.id === state.activeId),
  );
  return { version: SESSION_VERSION, active, tabs: tabs.map(keptTab) };
}

/** The hit a dormant tab shows: its realm's page for content, else none until it resolves. */
function dormantHit(entry: HistoryEntry | undefined): ResolveHit | null {
  return isContentEntry(entry) ? hitOfTarget(entry) : null;
}

/** A kept tab back as a dormant tab of the window. */
export function tabFromKept(kept: KeptTab, id: string): TabState {
  const entry = kept.history[kept.historyIndex];
  return {
    id,
    title: kept.title,
    displayUrl: kept.displayUrl,
    input: kept.input,
    hit: dormantHit(entry),
    loading: false,
    history: kept.history,
    historyIndex: kept.historyIndex,
    content: null,
    dormant: true,
  };
}

const isText = (v: unknown): v is string => typeof v === 'string';
const isIndex = (v: unknown, length: number) => Number.isInteger(v) && (v as number) >= 0 && (v as number) < length;

function readEntry(value: unknown): HistoryEntry | null {
  if (isText(value)) return value;
  if (typeof value !== 'object' || value === null) return null;
  const e = value as Record<string, unknown>;
  if (e.kind !== 'content' || !CONTENT_TEXTS.every((k) => isText(e[k])) || !isText(e.title)) return null;
  if (e.gateway !== null && !isText(e.gateway)) return null;
  const entry: ContentEntry = {
    kind: 'content',
    label: e.label as string,
    base: e.base as string,
    gateway: e.gateway as string | null,
    url: e.url as string,
    display: e.display as string,
    title: e.title as string,
  };
  return entry;
}

function readTab(value: unknown): KeptTab | null {
  if (typeof value !== 'object' || value === null) return null;
  const t = value as Record<string, unknown>;
  if (!isText(t.title) || !isText(t.displayUrl) || !isText(t.input) || !Array.isArray(t.history)) return null;
  const history = t.history.map(readEntry);
  if (history.length === 0 || history.includes(null) || !isIndex(t.historyIndex, history.length)) return null;
  return {
    title: t.title,
    displayUrl: t.displayUrl,
    input: t.input,
    history: history as HistoryEntry[],
    historyIndex: t.historyIndex as number,
  };
}

/**
 * The tabs of a kept document, every one dormant, or null when it holds
 * none this version reads (the backend has checked it; this reads it again
 * rather than trust a shape it did not make).
 */
export function tabsFromSession(document: unknown, newId: () => string): TabsState | null {
  if (typeof document !== 'object' || document === null) return null;
  const d = document as Record<string, unknown>;
  if (d.version !== SESSION_VERSION || !Array.isArray(d.tabs) || d.tabs.length === 0) return null;
  const kept = d.tabs.slice(0, MAX_TABS).map(readTab);
  if (kept.includes(null)) return null;
  const tabs = (kept as KeptTab[]).map((k) => tabFromKept(k, newId()));
  const active = isIndex(d.active, tabs.length) ? (d.active as number) : 0;
  return { tabs, activeId: tabs[active]!.id };
}

/**
 * The tabs once the kept ones are read back: the restored tabs first, then
 * any the user opened or used meanwhile (a click or keys on the first frame
 * come before the kept tabs can be read), so nothing done at start-up is
 * wiped. The start tab `startId`, still showing home alone, gives way; the
 * user's active tab stays active. The user's tabs keep their room first
 * when more than MAX_TABS would be open.
 */
export function withRestored(restored: TabsState, now: TabsState, startId: string): TabsState {
  const untouched = (t: TabState) => t.id === startId && t.historyIndex === 0 && t.history.length === 1 && t.history[0] === 'home';
  const added = now.tabs.filter((t) => !untouched(t)).slice(-MAX_TABS);
  if (added.length === 0) return restored;
  const tabs = [...restored.tabs.slice(0, MAX_TABS - added.length), ...added];
  const activeId = added.some((t) => t.id === now.activeId) ? now.activeId : restored.activeId;
  return { tabs, activeId: tabs.some((t) => t.id === activeId) ? activeId : tabs[0]!.id };
}

/**
 * Holds back what must wait for the kept tabs to be in place (the launch
 * links, the keys typed early), then runs it in order once opened.
 */
export function createStartGate(): { run: (task: () => void) => void; open: () => void } {
  let waiting: (() => void)[] | null = [];
  return {
    run(task) {
      if (waiting === null) task();
      else waiting.push(task);
    },
    open() {
      const tasks = waiting ?? [];
      waiting = null;
      for (const task of tasks) task();
    },
  };
}
