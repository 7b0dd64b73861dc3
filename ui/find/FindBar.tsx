import type { RefObject } from 'preact';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { contentOps } from '../bridge/shell/content';
import { findOps } from '../bridge/shell/find';
import { overlays, useOverlay } from '../content/overlay';
import { useLatest } from '../hooks/useLatest';
import { ChevronDownIcon, ChevronUpIcon, CrossIcon } from '../theme/icons';
import { afterPageFocus, afterReport, afterSearch, afterStep, fieldFindKey, NO_SEARCH, windowFindKey } from './findBar';
import type { FindStatus } from './findBar';
import { countText } from './match';
import type { FindStep } from './match';
import { pageFinder } from './pageFind';
import type { PageFinder } from './pageFind';
import './find.css';

export interface FindBarProps {
  /** The page area: the interface's own pages are searched inside it, and the bar sits at its top right. */
  pageArea: RefObject<HTMLElement | null>;
  /** The tab whose content view is shown, or null: then the page area's own text is searched. */
  contentTab: string | null;
  /** Changes whenever the tab shows another page, null while one loads: an open bar searches it again once it is there. */
  page: unknown;
}

// Where the last search ran, to be cleared when the next runs elsewhere.
type Engine = { kind: 'page'; finder: PageFinder } | { kind: 'content'; tab: string };

// Where the keyboard was before the bar opened: an element of the
// interface, or the tab's content view.
type FocusBefore = { kind: 'element'; element: HTMLElement } | { kind: 'content'; tab: string } | null;

// The bar's place: the top right of the page area, clear of its scroll bar.
// (It is measured before the bar is drawn: a field that is not drawn cannot take the focus.)
function placeBy(area: HTMLElement): { top: number; right: number } {
  const box = area.getBoundingClientRect();
  return { top: Math.round(box.top) + 8, right: Math.max(8, Math.round(window.innerWidth - box.right) + 16) };
}

function warn(request: Promise<unknown>): void {
  request.catch((error: unknown) => console.warn('[NOLT] find refused:', error));
}

/**
 * The find bar of the active tab: Ctrl+F opens it, Return / F3 go to the
 * next match, Shift+Return / Shift+F3 to the previous one, Escape closes it
 * and gives the keyboard back. A content page is searched by its engine
 * through the shell; the interface's own pages in their page area only.
 */
export function FindBar({ pageArea, contentTab, page }: FindBarProps) {
  const [open, setOpen] = useState(false);
  const [status, setStatus] = useState<FindStatus>(NO_SEARCH);
  const [place, setPlace] = useState<{ top: number; right: number } | null>(null);
  const [focusAsked, setFocusAsked] = useState<{ select: boolean; wasOpen: boolean } | null>(null);
  const field = useRef<HTMLInputElement>(null);
  const engine = useRef<Engine | null>(null);
  const focusBefore = useRef<FocusBefore>(null);
  const latest = useLatest({ open, status, contentTab });
  // Drawn over the content, which stays usable around it.
  useOverlay(open, overlays, false);

  const stopEngine = () => {
    const last = engine.current;
    engine.current = null;
    if (last?.kind === 'page') last.finder.clear();
    else if (last?.kind === 'content') warn(findOps.stop(last.tab));
  };

  // A new search of `next.query`, on the page shown now.
  const search = (next: FindStatus) => {
    const tab = latest.current.contentTab;
    const wanted: Engine['kind'] = tab !== null ? 'content' : 'page';
    if (engine.current?.kind !== wanted || (engine.current.kind === 'content' && engine.current.tab !== tab)) stopEngine();
    const base = { ...next, searched: false, count: 0, current: -1, tracked: true };
    if (next.query.length === 0) {
      stopEngine();
      setStatus(base);
      return;
    }
    if (tab !== null) {
      engine.current = { kind: 'content', tab };
      setStatus(base);
      warn(findOps.find(tab, next.query, next.caseSensitive, 'new'));
      return;
    }
    const root = pageArea.current;
    if (root === null) return;
    if (engine.current?.kind !== 'page') engine.current = { kind: 'page', finder: pageFinder(root) };
    const found = afterSearch(base, engine.current.finder.search(next.query, next.caseSensitive));
    engine.current.finder.show(found.current);
    setStatus(found);
  };

  const step = (direction: FindStep) => {
    const now = latest.current.status;
    if (now.query.length === 0) return;
    const moved = afterStep(now, direction);
    setStatus(moved);
    const current = engine.current;
    if (current?.kind === 'content') warn(findOps.find(current.tab, now.query, now.caseSensitive, direction));
    else if (current?.kind === 'page') current.finder.show(moved.current);
  };

  // Selecting the field's text claims the X primary selection, which takes
  // a content page's selection (the current match) away: only on opening.
  const focusField = (select: boolean) => {
    field.current?.focus();
    if (select) field.current?.select();
  };

  const openBar = (fromContent: boolean) => {
    if (latest.current.open) return;
    const tab = latest.current.contentTab;
    const active = document.activeElement;
    focusBefore.current =
      fromContent && tab !== null
        ? { kind: 'content', tab }
        : active instanceof HTMLElement && active !== document.body
          ? { kind: 'element', element: active }
          : null;
    if (pageArea.current !== null) setPlace(placeBy(pageArea.current));
    setOpen(true);
  };

  const close = () => {
    stopEngine();
    setOpen(false);
    const before = focusBefore.current;
    focusBefore.current = null;
    if (before?.kind === 'content') warn(contentOps.focus(before.tab));
    else if (before?.kind === 'element' && before.element.isConnected) before.element.focus();
  };

  // The window's keys, and those the shell sends on from a focused content
  // page (played as untrusted events).
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const action = windowFindKey(e);
      if (action === null) return;
      e.preventDefault();
      const wasOpen = latest.current.open;
      openBar(!e.isTrusted);
      if (action !== 'open' && wasOpen) step(action);
      // The field takes the keyboard once it is drawn.
      setFocusAsked({ select: action === 'open' || !wasOpen, wasOpen });
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  // Before the next key is handled: keys typed right after Ctrl+F go into the field.
  useLayoutEffect(() => {
    if (!open || focusAsked === null) return;
    focusField(focusAsked.select);
    // A bar opened again searches its text again, once the field's text is
    // selected (see focusField).
    if (focusAsked.select && !focusAsked.wasOpen && latest.current.status.query.length > 0) search(latest.current.status);
  }, [open, focusAsked]);

  // The interface loses the keyboard to the content page (a click there):
  // where the engine steps from is no longer known.
  useEffect(() => {
    if (!open || contentTab === null) return;
    const onBlur = () => setStatus(afterPageFocus);
    window.addEventListener('blur', onBlur);
    return () => window.removeEventListener('blur', onBlur);
  }, [open, contentTab]);

  // A content page's counts.
  useEffect(() => {
    if (contentTab === null) return;
    let stop: (() => void) | null = null;
    let alive = true;
    findOps
      .listen((report) => setStatus((s) => afterReport(s, contentTab, report)))
      .then(
        (off) => (alive ? (stop = off) : off()),
        () => undefined,
      );
    return () => {
      alive = false;
      stop?.();
    };
  }, [contentTab]);

  // Another page in the tab: an open bar searches it afresh.
  useEffect(() => {
    if (!latest.current.open || page === null) return;
    const frame = requestAnimationFrame(() => search(latest.current.status));
    return () => cancelAnimationFrame(frame);
  }, [page, contentTab]);

  // The bar sits at the top right of the page area, wherever that is.
  useEffect(() => {
    const area = pageArea.current;
    if (!open || area === null) return;
    const measure = () => setPlace(placeBy(area));
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
    observer?.observe(area);
    window.addEventListener('resize', measure);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', measure);
    };
  }, [open]);

  // Closing the tab, or the bar going with it, leaves no marks behind.
  useEffect(() => () => stopEngine(), []);

  if (!open) return null;
  const count = countText(status.current, status.count, status.searched);
  const button =
    'grid h-7 w-7 shrink-0 place-items-center rounded-md text-foreground/75 transition-colors hover:bg-surface-2 hover:text-foreground disabled:opacity-40';
  return (
    <div
      role="search"
      aria-label="Find in page"
      data-overlay
      data-find-bar
      data-no-drag
      class="titlebar-no-drag chrome-solid fixed right-4 top-24 z-40 flex items-center gap-1 rounded-xl border border-border p-1.5 text-sm text-foreground shadow-2xl shadow-black/60"
      style={place === null ? undefined : { top: `${place.top}px`, right: `${place.right}px` }}
      onKeyDown={(e) => {
        // Return steps in the field only: on a button it presses the button.
        const action = fieldFindKey(e);
        if (action === null || (action !== 'close' && e.target !== field.current)) return;
        e.preventDefault();
        e.stopPropagation();
        if (action === 'close') close();
        else step(action);
      }}
    >
      <input
        ref={field}
        type="text"
        data-find-field
        aria-label="Find in page"
        placeholder="Find in page"
        spellcheck={false}
        autocomplete="off"
        class="h-7 w-48 rounded-md border border-border bg-surface px-2 text-sm text-foreground outline-none placeholder:text-muted focus:border-foreground/40"
        value={status.query}
        onInput={(e) => search({ ...latest.current.status, query: (e.currentTarget as HTMLInputElement).value })}
      />
      <span data-find-count role="status" aria-live="polite" class="mono min-w-[4.5rem] px-1 text-center text-xs tabular-nums text-muted">
        {count}
      </span>
      <button
        type="button"
        data-find-previous
        aria-label="Previous match"
        title="Previous match (Shift+Return)"
        class={button}
        disabled={status.count === 0}
        onClick={() => step('previous')}
      >
        <ChevronUpIcon />
      </button>
      <button
        type="button"
        data-find-next
        aria-label="Next match"
        title="Next match (Return)"
        class={button}
        disabled={status.count === 0}
        onClick={() => step('next')}
      >
        <ChevronDownIcon />
      </button>
      <button
        type="button"
        data-find-case
        aria-pressed={status.caseSensitive}
        aria-label="Match case"
        title="Match case"
        class={`${button} mono text-xs ${status.caseSensitive ? 'bg-surface-2 text-foreground ring-1 ring-foreground/40' : ''}`}
        onClick={() => {
          search({ ...latest.current.status, caseSensitive: !latest.current.status.caseSensitive });
          focusField(false);
        }}
      >
        Aa
      </button>
      <button type="button" data-find-close aria-label="Close find bar" title="Close (Escape)" class={button} onClick={close}>
        <CrossIcon size={10} />
      </button>
    </div>
  );
}
