import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useLatest } from '../hooks/useLatest';
import { iconOf } from '../content/icons';
import type { TabIcons } from '../content/icons';
import { CrossIcon, PlusIcon } from '../theme/icons';
import { classifyDrag, dropDestination, dropIndex, hiddenTabCounts, pageScroll, revealScroll } from './tabStripGeometry';
import type { TabSpan } from './tabStripGeometry';
import type { TabState } from '../state/tabState';
import { DRAG_HANDLE, moveWindowWithPress } from './windowDrag';

export interface TabStripProps {
  tabs: TabState[];
  activeId: string;
  /** The icons of the tabs' realm pages (see content/icons). */
  icons?: TabIcons;
  onSelect: (id: string) => void;
  onClose: (id: string) => void;
  onMove: (from: number, to: number) => void;
  onNew: () => void;
}

interface Gesture {
  tabId: string;
  startX: number;
  startY: number;
  state: 'pending' | 'reorder';
}

const TAB_SELECTOR = '[data-tab-id]';

/** Width of the fade at an end of the strip that hides tabs. */
export const FADE_PX = 28;

interface HiddenEnds {
  start: boolean;
  end: boolean;
}

export function hiddenEnds(scrollLeft: number, viewWidth: number, contentWidth: number): HiddenEnds {
  return { start: scrollLeft > 1, end: scrollLeft + viewWidth < contentWidth - 1 };
}

/**
 * Where a tab is in the list's content, to the fraction of a pixel: tabs are
 * as wide as their titles, and offsetLeft and offsetWidth are rounded.
 */
function tabSpan(list: HTMLElement, el: HTMLElement): TabSpan {
  const tab = el.getBoundingClientRect();
  return { left: tab.left - list.getBoundingClientRect().left - list.clientLeft + list.scrollLeft, width: tab.width };
}

function fadeMask({ start, end }: HiddenEnds): string | undefined {
  if (!start && !end) return undefined;
  const from = start ? `transparent, #000 ${FADE_PX}px` : '#000, #000';
  const to = end ? `#000 calc(100% - ${FADE_PX}px), transparent` : '#000, #000';
  return `linear-gradient(to right, ${from}, ${to})`;
}

export function TabStrip({ tabs, activeId, icons = {}, onSelect, onClose, onMove, onNew }: TabStripProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const gesture = useRef<Gesture | null>(null);
  const detach = useRef<(() => void) | null>(null);
  const [dragged, setDragged] = useState<string | null>(null);
  const [drop, setDrop] = useState<number | null>(null);

  // Handlers read the latest props through this ref, since a gesture
  // outlives the render that started it.
  const latest = useLatest({ tabs, onSelect, onMove });

  useEffect(() => () => detach.current?.(), []);

  // Which ends of the list hide tabs, for the fades that say so, and how
  // many tabs each end hides, for its button.
  const [hidden, setHidden] = useState<HiddenEnds>({ start: false, end: false });
  const [counts, setCounts] = useState({ start: 0, end: 0 });
  const measure = () => {
    const list = listRef.current;
    if (!list) return;
    const next = hiddenEnds(list.scrollLeft, list.clientWidth, list.scrollWidth);
    setHidden((was) => (was.start === next.start && was.end === next.end ? was : next));
    const spans = Array.from(list.querySelectorAll<HTMLElement>(TAB_SELECTOR), (el) => tabSpan(list, el));
    const count = hiddenTabCounts(spans, list.scrollLeft, list.clientWidth, list.scrollWidth, FADE_PX);
    setCounts((was) => (was.start === count.start && was.end === count.end ? was : count));
  };
  const pageTowards = (towards: 'start' | 'end') => {
    const list = listRef.current;
    if (list) list.scrollLeft = pageScroll(list.scrollLeft, list.clientWidth, list.scrollWidth, FADE_PX, towards);
  };
  // The tab under the pointer: its close button shows, though the two are
  // separate elements (the close button is no part of the tab).
  const [hovered, setHovered] = useState<string | null>(null);
  const hover = (id: string) => ({
    onPointerEnter: () => setHovered(id),
    onPointerLeave: () => setHovered((was) => (was === id ? null : was)),
  });

  useEffect(() => {
    const list = listRef.current;
    if (!list || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(list);
    return () => observer.disconnect();
  }, []);

  // Keep the active tab in view, clear of the fades, however it became active.
  // Before the paint: a frame with the new active tab off-screen would flicker.
  useLayoutEffect(() => {
    const list = listRef.current;
    const el = list?.querySelector<HTMLElement>(`[data-tab-id="${CSS.escape(activeId)}"]`);
    if (list && el) {
      const { left, width } = tabSpan(list, el);
      list.scrollLeft = revealScroll(list.scrollLeft, list.clientWidth, left, width, FADE_PX);
    }
    measure();
  }, [activeId, tabs.length]);

  const dropAt = (x: number): number => {
    const elements = listRef.current ? Array.from(listRef.current.querySelectorAll<HTMLElement>(TAB_SELECTOR)) : [];
    return dropIndex(
      elements.map((el) => {
        const r = el.getBoundingClientRect();
        return { left: r.left, width: r.width };
      }),
      x,
    );
  };

  const endGesture = () => {
    detach.current?.();
    detach.current = null;
    gesture.current = null;
    setDragged(null);
    setDrop(null);
  };

  const onMovePointer = (e: PointerEvent) => {
    const g = gesture.current;
    if (!g) return;
    if (g.state === 'reorder') {
      setDrop(dropAt(e.clientX));
      return;
    }
    const decision = classifyDrag(e.clientX - g.startX, e.clientY - g.startY);
    if (decision === 'pending') return;
    if (decision === 'reorder') {
      g.state = 'reorder';
      setDragged(g.tabId);
      setDrop(dropAt(e.clientX));
      return;
    }
    endGesture();
    moveWindowWithPress();
  };

  const onRelease = (e: PointerEvent) => {
    const g = gesture.current;
    if (!g) return;
    const { tabs: current, onSelect: select, onMove: move } = latest.current;
    if (g.state === 'pending') {
      endGesture();
      select(g.tabId);
      return;
    }
    const from = current.findIndex((t) => t.id === g.tabId);
    const t = e.type === 'pointercancel' ? null : dropAt(e.clientX);
    endGesture();
    if (from < 0 || t === null) return;
    const to = dropDestination(from, t, current.length);
    if (to !== null) move(from, to);
  };

  const onTabPointerDown = (e: PointerEvent, id: string) => {
    if (e.button !== 0) return;
    if ((e.target as Element).closest('[data-tab-close]')) return;
    detach.current?.();
    gesture.current = { tabId: id, startX: e.clientX, startY: e.clientY, state: 'pending' };
    window.addEventListener('pointermove', onMovePointer);
    window.addEventListener('pointerup', onRelease);
    window.addEventListener('pointercancel', onRelease);
    detach.current = () => {
      window.removeEventListener('pointermove', onMovePointer);
      window.removeEventListener('pointerup', onRelease);
      window.removeEventListener('pointercancel', onRelease);
    };
  };

  const draggedIndex = dragged === null ? -1 : tabs.findIndex((t) => t.id === dragged);
  const markerBefore = (i: number) => drop === i && i !== draggedIndex;

  // The tab list holds the tabs alone; each close button sits beside its
  // tab, outside the list, and is drawn over the tab's end: both groups lay
  // out their children straight into the scrolling row, ordered tab, close,
  // tab, close.
  return (
    <nav {...DRAG_HANDLE} aria-label="Tab strip" class="titlebar-drag flex h-[44px] shrink-0 flex-col border-b border-border bg-background">
      <div {...DRAG_HANDLE} class="titlebar-drag ml-[78px] h-3 shrink-0" />
      <div class="ml-[78px] flex h-8 min-w-0 items-end">
        {counts.start > 0 && <HiddenTabsButton side="start" count={counts.start} onClick={() => pageTowards('start')} />}
        <div
          ref={listRef}
          {...DRAG_HANDLE}
          class="titlebar-drag no-scrollbar relative flex h-8 min-w-0 flex-1 items-end gap-[2px] overflow-x-auto overflow-y-hidden"
          style={{ maskImage: fadeMask(hidden), WebkitMaskImage: fadeMask(hidden) }}
          data-hidden-tabs={[hidden.start && 'start', hidden.end && 'end'].filter(Boolean).join(' ') || undefined}
          data-tab-row
          onScroll={measure}
          onWheel={(e) => {
            // A plain wheel turns the strip, which has no scroll bar of its own.
            const list = e.currentTarget as HTMLElement;
            if (e.deltaX !== 0 || list.scrollWidth <= list.clientWidth) return;
            list.scrollLeft += e.deltaY;
            e.preventDefault();
          }}
        >
          <div role="tablist" aria-label="Tabs" class="contents">
            {tabs.map((tab, i) => (
              <Tab
                key={tab.id}
                tab={tab}
                order={2 * i}
                active={tab.id === activeId}
                hovered={tab.id === hovered}
                dragged={tab.id === dragged}
                marker={markerBefore(i)}
                hover={hover(tab.id)}
                onPointerDown={(e) => onTabPointerDown(e, tab.id)}
                onClose={() => onClose(tab.id)}
                icon={iconOf(icons, tab)}
              />
            ))}
            {drop === tabs.length && draggedIndex >= 0 && <DropMarker trailing order={2 * tabs.length} />}
          </div>
          <div class="contents">
            {tabs.map((tab, i) => (
              <CloseButton
                key={tab.id}
                title={tab.title}
                order={2 * i + 1}
                shown={tab.id === activeId || tab.id === hovered}
                hover={hover(tab.id)}
                onClose={() => onClose(tab.id)}
              />
            ))}
          </div>
        </div>
        {counts.end > 0 && <HiddenTabsButton side="end" count={counts.end} onClick={() => pageTowards('end')} />}
        <button
          type="button"
          data-no-drag
          class="titlebar-no-drag mx-1 mb-[2px] grid h-7 w-7 shrink-0 place-items-center rounded-md text-muted transition-colors hover:bg-surface-2 hover:text-foreground"
          aria-label="New tab"
          title="New tab (⌘T)"
          onClick={onNew}
        >
          <PlusIcon />
        </button>
        <div {...DRAG_HANDLE} class="titlebar-drag h-full w-14 shrink-0 sm:w-20" />
      </div>
    </nav>
  );
}

/** Says how many tabs an end of the strip hides; a press brings them into view. */
function HiddenTabsButton({ side, count, onClick }: { side: 'start' | 'end'; count: number; onClick: () => void }) {
  const where = side === 'start' ? 'on the left' : 'on the right';
  const label = `Show ${count} hidden ${count === 1 ? 'tab' : 'tabs'} ${where}`;
  return (
    <button
      type="button"
      data-no-drag
      data-hidden-count={side}
      class="titlebar-no-drag mono mb-[2px] h-7 shrink-0 rounded-md px-1.5 text-[0.65rem] tabular-nums text-muted transition-colors hover:bg-surface-2 hover:text-foreground"
      aria-label={label}
      title={label}
      onClick={onClick}
    >
      {side === 'start' ? `‹ ${count}` : `${count} ›`}
    </button>
  );
}

function DropMarker({ trailing = false, order }: { trailing?: boolean; order?: number }) {
  return (
    <span
      data-drop-marker
      aria-hidden="true"
      style={order === undefined ? undefined : { order }}
      class={`pointer-events-none ${trailing ? 'relative h-5 self-center' : 'absolute -left-[2px] top-1.5 bottom-1.5'} w-[2px] shrink-0 rounded-full bg-foreground/80`}
    />
  );
}

interface Hover {
  onPointerEnter: () => void;
  onPointerLeave: () => void;
}

// Room at a tab's end for its close button: the button, 6 px before it and the tab's 10 px padding.
const CLOSE_ROOM = 'pr-[32px]';

function Tab({
  tab,
  order,
  active,
  hovered,
  dragged,
  marker,
  hover,
  onPointerDown,
  onClose,
  icon,
}: {
  tab: TabState;
  order: number;
  active: boolean;
  hovered: boolean;
  dragged: boolean;
  marker: boolean;
  hover: Hover;
  onPointerDown: (e: PointerEvent) => void;
  onClose: () => void;
  icon: string | null;
}) {
  return (
    <div
      role="tab"
      aria-selected={active}
      data-tab-id={tab.id}
      data-no-drag
      style={{ order }}
      class={`titlebar-no-drag relative flex h-8 min-w-[96px] max-w-[180px] shrink-0 cursor-default select-none items-center gap-1.5 rounded-t-lg pl-[10px] ${CLOSE_ROOM} transition-colors ${
        active ? 'bg-surface-2 text-foreground' : hovered ? 'bg-surface text-muted' : 'text-muted'
      } ${dragged ? 'opacity-40' : ''}`}
      {...hover}
      onPointerDown={onPointerDown}
      onAuxClick={(e) => {
        if (e.button === 1) {
          e.preventDefault();
          onClose();
        }
      }}
      onMouseDown={(e) => {
        // Keeps the middle button from starting auto-scroll.
        if (e.button === 1) e.preventDefault();
      }}
    >
      {marker && <DropMarker />}
      {tab.loading ? (
        <span class="mono shrink-0 text-[0.55rem] text-dim">…</span>
      ) : (
        icon !== null && <img src={icon} alt="" class="h-3.5 w-3.5 shrink-0 object-contain" draggable={false} />
      )}
      <span class="mono min-w-0 flex-1 truncate text-[0.7rem] tracking-wide">{tab.title}</span>
    </div>
  );
}

/**
 * A tab's close button, laid over the end of its tab: pulled back by its own
 * width, the 6 px before it and the 2 px gap, and keeping the tab's 10 px end
 * padding after it, so the next tab starts where it would without it.
 */
function CloseButton({
  title,
  order,
  shown,
  hover,
  onClose,
}: {
  title: string;
  order: number;
  shown: boolean;
  hover: Hover;
  onClose: () => void;
}) {
  return (
    <button
      type="button"
      data-tab-close
      data-no-drag
      style={{ order }}
      class={`titlebar-no-drag relative -ml-[28px] mr-[10px] grid h-4 w-4 shrink-0 place-items-center self-center rounded transition-opacity hover:bg-surface-2 focus-visible:opacity-100 ${
        shown ? 'opacity-100' : 'opacity-0'
      }`}
      aria-label={`Close ${title}`}
      title="Close tab"
      {...hover}
      onPointerDown={(e) => e.stopPropagation()}
      onAuxClick={(e) => {
        if (e.button === 1) {
          e.preventDefault();
          onClose();
        }
      }}
      onMouseDown={(e) => {
        if (e.button === 1) e.preventDefault();
      }}
      onClick={(e) => {
        e.stopPropagation();
        onClose();
      }}
    >
      <CrossIcon />
    </button>
  );
}
