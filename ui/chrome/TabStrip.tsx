import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useLatest } from '../hooks/useLatest';
import { CrossIcon, PlusIcon } from './icons';
import { classifyDrag, dropDestination, dropIndex } from './tabs';
import type { TabState } from './tabState';
import { DRAG_HANDLE, moveWindowWithPress } from './windowDrag';

export interface TabStripProps {
  tabs: TabState[];
  activeId: string;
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

/** The scroll position that shows the tab at [left, left + width) clear of the fades, moving as little as it can. */
export function revealScroll(scrollLeft: number, viewWidth: number, left: number, width: number): number {
  const room = Math.max(0, Math.min(FADE_PX, (viewWidth - width) / 2));
  if (left - room < scrollLeft) return Math.max(0, left - room);
  if (left + width + room > scrollLeft + viewWidth) return left + width + room - viewWidth;
  return scrollLeft;
}

function fadeMask({ start, end }: HiddenEnds): string | undefined {
  if (!start && !end) return undefined;
  const from = start ? `transparent, #000 ${FADE_PX}px` : '#000, #000';
  const to = end ? `#000 calc(100% - ${FADE_PX}px), transparent` : '#000, #000';
  return `linear-gradient(to right, ${from}, ${to})`;
}

export function TabStrip({ tabs, activeId, onSelect, onClose, onMove, onNew }: TabStripProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const gesture = useRef<Gesture | null>(null);
  const detach = useRef<(() => void) | null>(null);
  const [dragged, setDragged] = useState<string | null>(null);
  const [drop, setDrop] = useState<number | null>(null);

  // Handlers read the latest props through this ref, since a gesture
  // outlives the render that started it.
  const latest = useLatest({ tabs, onSelect, onMove });

  useEffect(() => () => detach.current?.(), []);

  // Which ends of the list hide tabs, for the fades that say so.
  const [hidden, setHidden] = useState<HiddenEnds>({ start: false, end: false });
  const measure = () => {
    const list = listRef.current;
    if (!list) return;
    const next = hiddenEnds(list.scrollLeft, list.clientWidth, list.scrollWidth);
    setHidden((was) => (was.start === next.start && was.end === next.end ? was : next));
  };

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
    if (list && el) list.scrollLeft = revealScroll(list.scrollLeft, list.clientWidth, el.offsetLeft, el.offsetWidth);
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

  return (
    <div {...DRAG_HANDLE} class="titlebar-drag flex h-[44px] shrink-0 flex-col border-b border-border bg-background">
      <div {...DRAG_HANDLE} class="titlebar-drag ml-[78px] h-3 shrink-0" />
      <div class="ml-[78px] flex h-8 min-w-0 items-end">
        <div
          ref={listRef}
          role="tablist"
          aria-label="Tabs"
          {...DRAG_HANDLE}
          class="titlebar-drag no-scrollbar relative flex h-8 min-w-0 flex-1 items-end gap-[2px] overflow-x-auto overflow-y-hidden"
          style={{ maskImage: fadeMask(hidden), WebkitMaskImage: fadeMask(hidden) }}
          data-hidden-tabs={[hidden.start && 'start', hidden.end && 'end'].filter(Boolean).join(' ') || undefined}
          onScroll={measure}
          onWheel={(e) => {
            // A plain wheel turns the strip, which has no scroll bar of its own.
            const list = e.currentTarget as HTMLElement;
            if (e.deltaX !== 0 || list.scrollWidth <= list.clientWidth) return;
            list.scrollLeft += e.deltaY;
            e.preventDefault();
          }}
        >
          {tabs.map((tab, i) => (
            <Tab
              key={tab.id}
              tab={tab}
              active={tab.id === activeId}
              dragged={tab.id === dragged}
              marker={markerBefore(i)}
              onPointerDown={(e) => onTabPointerDown(e, tab.id)}
              onClose={() => onClose(tab.id)}
            />
          ))}
          {drop === tabs.length && draggedIndex >= 0 && <DropMarker trailing />}
        </div>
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
    </div>
  );
}

function DropMarker({ trailing = false }: { trailing?: boolean }) {
  return (
    <span
      data-drop-marker
      aria-hidden="true"
      class={`pointer-events-none ${trailing ? 'relative h-5 self-center' : 'absolute -left-[2px] top-1.5 bottom-1.5'} w-[2px] shrink-0 rounded-full bg-foreground/80`}
    />
  );
}

function Tab({
  tab,
  active,
  dragged,
  marker,
  onPointerDown,
  onClose,
}: {
  tab: TabState;
  active: boolean;
  dragged: boolean;
  marker: boolean;
  onPointerDown: (e: PointerEvent) => void;
  onClose: () => void;
}) {
  return (
    <div
      role="tab"
      aria-selected={active}
      data-tab-id={tab.id}
      data-no-drag
      class={`titlebar-no-drag group relative flex h-8 min-w-[96px] max-w-[180px] shrink-0 cursor-default select-none items-center gap-1.5 rounded-t-lg px-[10px] transition-colors ${
        active ? 'bg-surface-2 text-foreground' : 'text-muted hover:bg-surface'
      } ${dragged ? 'opacity-40' : ''}`}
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
      {tab.loading && <span class="mono shrink-0 text-[0.55rem] text-dim">…</span>}
      <span class="mono min-w-0 flex-1 truncate text-[0.7rem] tracking-wide">{tab.title}</span>
      <button
        type="button"
        data-tab-close
        data-no-drag
        class={`titlebar-no-drag grid h-4 w-4 shrink-0 place-items-center rounded transition-opacity hover:bg-surface-2 ${
          active ? 'opacity-100' : 'opacity-0 group-hover:opacity-100'
        }`}
        aria-label={`Close ${tab.title}`}
        title="Close tab"
        onPointerDown={(e) => e.stopPropagation()}
        onClick={(e) => {
          e.stopPropagation();
          onClose();
        }}
      >
        <CrossIcon />
      </button>
    </div>
  );
}
