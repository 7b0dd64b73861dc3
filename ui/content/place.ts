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

/**
 * While some overlay is open, reports the areas of the elements marked
 * `data-overlay` on every frame they change (a suggestion list grows as the
 * user types); answers the function that stops.
 */
export function watchOverlayAreas(report: (areas: OverlayArea[]) => void): () => void {
  let last: OverlayArea[] | null = null;
  let frame = 0;
  const measure = () => {
    const boxes = [...document.querySelectorAll<HTMLElement>('[data-overlay]')].map((e) => {
      const { left, top, width, height } = e.getBoundingClientRect();
      return { left, top, width, height, radius: parseFloat(getComputedStyle(e).borderTopLeftRadius) || 0 };
    });
    const next = overlayAreas(boxes);
    if (!sameAreas(last, next)) {
      last = next;
      report(next);
    }
    frame = requestAnimationFrame(measure);
  };
  measure();
  return () => cancelAnimationFrame(frame);
}
