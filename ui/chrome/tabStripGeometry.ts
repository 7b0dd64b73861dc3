// Where tabs land and which ones hide while the tab strip is dragged or
// scrolled: plain functions over measured sizes, so they are tested without
// a DOM.

export const DRAG_DEAD_ZONE_PX = 4;
export const REORDER_MIN_PX = 10;
export const REORDER_RATIO = 1.4;

export type DragDecision = 'pending' | 'reorder' | 'window';

/** What a move while the gesture is still pending turns it into. */
export function classifyDrag(dx: number, dy: number): DragDecision {
  const ax = Math.abs(dx);
  const ay = Math.abs(dy);
  if (ax < DRAG_DEAD_ZONE_PX && ay < DRAG_DEAD_ZONE_PX) return 'pending';
  if (ax > REORDER_RATIO * ay && ax > REORDER_MIN_PX) return 'reorder';
  return 'window';
}

/** Index of the first tab whose centre lies right of x; the tab count when none does. */
export function dropIndex(tabs: readonly { left: number; width: number }[], x: number): number {
  for (let i = 0; i < tabs.length; i++) {
    const r = tabs[i]!;
    if (r.left + r.width / 2 > x) return i;
  }
  return tabs.length;
}

/** Where a tab dragged from `from` lands for drop index t, or null for no move. */
export function dropDestination(from: number, t: number, count: number): number | null {
  const to = from < t ? t - 1 : t;
  if (to === from || to < 0 || to >= count) return null;
  return to;
}

/** Where a tab lies inside the strip's scrolled content, in px. */
export interface TabSpan {
  left: number;
  width: number;
}

/**
 * How many tabs the strip hides at each end: those whose middle lies under
 * the fade of an end that hides content (`fade` px wide), or beyond it.
 */
export function hiddenTabCounts(
  spans: readonly TabSpan[],
  scrollLeft: number,
  viewWidth: number,
  contentWidth: number,
  fade: number,
): { start: number; end: number } {
  const startHides = scrollLeft > 1;
  const endHides = scrollLeft + viewWidth < contentWidth - 1;
  const from = scrollLeft + (startHides ? fade : 0);
  const to = scrollLeft + viewWidth - (endHides ? fade : 0);
  let start = 0;
  let end = 0;
  for (const { left, width } of spans) {
    const middle = left + width / 2;
    if (middle < from) start++;
    else if (middle > to) end++;
  }
  return { start, end };
}

/** Where a press on an end's hidden-tabs button scrolls to: about a view's width of tabs towards that end. */
export function pageScroll(scrollLeft: number, viewWidth: number, contentWidth: number, fade: number, towards: 'start' | 'end'): number {
  const step = Math.max(viewWidth - 2 * fade, viewWidth / 2);
  const max = Math.max(0, contentWidth - viewWidth);
  return Math.min(max, Math.max(0, towards === 'start' ? scrollLeft - step : scrollLeft + step));
}

/**
 * The scroll position that shows the tab at [left, left + width) clear of the
 * fades, moving as little as it can. Tabs are as wide as their titles, in
 * fractions of a pixel, while the list scrolls by whole pixels: the position
 * is rounded away from the tab, never leaving a sliver of it under a fade.
 */
export function revealScroll(scrollLeft: number, viewWidth: number, left: number, width: number, fade: number): number {
  const room = Math.max(0, Math.min(fade, (viewWidth - width) / 2));
  if (left - room < scrollLeft) return Math.max(0, Math.floor(left - room));
  if (left + width + room > scrollLeft + viewWidth) return Math.ceil(left + width + room - viewWidth);
  return scrollLeft;
}
