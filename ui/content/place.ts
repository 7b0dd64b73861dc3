// The page-area rectangle the shell places the content view at, measured in
// CSS px of the interface view, and reported on every change of its size or
// of the window's.
import type { RefObject } from 'preact';
import { useEffect } from 'preact/hooks';
import type { OverlayArea, PageArea } from '../bridge/shell/content';

/** The page area of a measured box, in whole px; the size never negative. */
export function pageAreaOf(box: { left: number; top: number; width: number; height: number }): PageArea {
  const x = Math.round(box.left);
  const y = Math.round(box.top);
  return {
    x,
    y,
    width: Math.max(0, Math.round(box.left + box.width) - x),
    height: Math.max(0, Math.round(box.top + box.height) - y),
  };
}

export function sameArea(a: PageArea | null, b: PageArea): boolean {
  return a !== null && a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
}

/** While `enabled`, reports the box of `area` through `report` whenever it changes. */
export function usePageArea(area: RefObject<HTMLElement | null>, enabled: boolean, report: (area: PageArea) => void): void {
  useEffect(() => {
    const element = area.current;
    if (!enabled || element === null) return;
    let last: PageArea | null = null;
    const measure = () => {
      const next = pageAreaOf(element.getBoundingClientRect());
      if (sameArea(last, next)) return;
      last = next;
      report(next);
    };
    measure();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
    observer?.observe(element);
    window.addEventListener('resize', measure);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', measure);
    };
  }, [enabled]);
}

/** An open overlay's box and the radius of its corners. */
export interface OverlayBox {
  left: number;
  top: number;
  width: number;
  height: number;
  radius: number;
}

/**
 * The areas the open overlays cover: their own boxes, kept inside the
 * window's top-left corner. Not their shadows: under a shadow the interface
 * draws its own page area, which the content hides, so the shell casts a
 * shadow of its own around each box instead.
 */
export function overlayAreas(boxes: readonly OverlayBox[]): OverlayArea[] {
  return boxes
    .filter((box) => box.width > 0 && box.height > 0)
    .map((box) => {
      // Whole px that cover the box, so no edge of it is left unmirrored.
      const x = Math.max(0, Math.floor(box.left));
      const y = Math.max(0, Math.floor(box.top));
      const width = Math.max(0, Math.ceil(box.left + box.width) - x);
      const height = Math.max(0, Math.ceil(box.top + box.height) - y);
      return { x, y, width, height, radius: Math.max(0, Math.min(box.radius, width / 2, height / 2)) };
    });
}

export function sameAreas(a: readonly OverlayArea[] | null, b: readonly OverlayArea[]): boolean {
  return a !== null && a.length === b.length && a.every((area, i) => sameArea(area, b[i]!) && area.radius === b[i]!.radius);
}

/** What the overlay watch needs of the page. */
export interface OverlayPage {
  /** The boxes of the elements marked `data-overlay`, as laid out now. */
  boxes(): readonly OverlayBox[];
  /** Runs `run` once before the next frame is drawn; answers the function that cancels it. */
  beforeFrame(run: () => void): () => void;
  /** Calls `changed` after anything that may move or resize an overlay; answers the function that stops. */
  watch(changed: () => void): () => void;
}

const OVERLAY = '[data-overlay]';

/**
 * The page itself. An overlay moves or changes size only after a change of
 * the markup (the list grows as the user types, a control joins the bar),
 * of the window's size, or of an overlay's own size (a font or an image
 * arriving); between them nothing is measured, so an open overlay costs no
 * frame of its own.
 */
export const documentOverlays: OverlayPage = {
  boxes: () =>
    [...document.querySelectorAll<HTMLElement>(OVERLAY)].map((e) => {
      const { left, top, width, height } = e.getBoundingClientRect();
      return { left, top, width, height, radius: parseFloat(getComputedStyle(e).borderTopLeftRadius) || 0 };
    }),
  beforeFrame(run) {
    const frame = requestAnimationFrame(run);
    return () => cancelAnimationFrame(frame);
  },
  watch(changed) {
    const sizes = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(changed);
    // Observed once each: observing again would report the size again, a frame later.
    const sized = new WeakSet<Element>();
    const observeSizes = () =>
      document.querySelectorAll(OVERLAY).forEach((e) => {
        if (sized.has(e)) return;
        sized.add(e);
        sizes?.observe(e);
      });
    const mutations = new MutationObserver(() => {
      observeSizes();
      changed();
    });
    mutations.observe(document.documentElement, { subtree: true, childList: true, attributes: true, characterData: true });
    observeSizes();
    window.addEventListener('resize', changed);
    // An overlay that slides or fades in moves with no change of markup.
    for (const end of ['transitionend', 'animationend'] as const) document.addEventListener(end, changed, true);
    document.fonts?.addEventListener('loadingdone', changed);
    return () => {
      mutations.disconnect();
      sizes?.disconnect();
      window.removeEventListener('resize', changed);
      for (const end of ['transitionend', 'animationend'] as const) document.removeEventListener(end, changed, true);
      document.fonts?.removeEventListener('loadingdone', changed);
    };
  },
};

/**
 * While some overlay is open, reports the areas of the open overlays
 * whenever they change, measured once before the frame that follows a
 * change however many changes came; answers the function that stops.
 */
export function watchOverlayAreas(report: (areas: OverlayArea[]) => void, page: OverlayPage = documentOverlays): () => void {
  let last: OverlayArea[] | null = null;
  let cancelFrame: (() => void) | null = null;
  const measure = () => {
    cancelFrame = null;
    const next = overlayAreas(page.boxes());
    if (sameAreas(last, next)) return;
    last = next;
    report(next);
  };
  measure();
  const stopWatching = page.watch(() => {
    cancelFrame ??= page.beforeFrame(measure);
  });
  return () => {
    stopWatching();
    cancelFrame?.();
    cancelFrame = null;
  };
}
