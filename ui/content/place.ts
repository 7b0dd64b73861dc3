// The page-area rectangle the shell places the content view at, measured in
// CSS px of the interface view, and reported on every change of its size or
// of the window's.
import type { RefObject } from 'preact';
import { useEffect } from 'preact/hooks';
import type { PageArea } from '../bridge/shell/content';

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

/** How far an overlay's shadow reaches beyond its box, in px. */
export const OVERLAY_SHADOW_PX = 32;

/** The areas the open overlays cover, shadows included, kept inside the window's top-left corner. */
export function overlayAreas(boxes: readonly { left: number; top: number; width: number; height: number }[]): PageArea[] {
  return boxes
    .filter((box) => box.width > 0 && box.height > 0)
    .map((box) => {
      const left = Math.max(0, box.left - OVERLAY_SHADOW_PX);
      const top = Math.max(0, box.top - OVERLAY_SHADOW_PX);
      return pageAreaOf({
        left,
        top,
        width: box.left + box.width + OVERLAY_SHADOW_PX - left,
        height: box.top + box.height + OVERLAY_SHADOW_PX - top,
      });
    });
}

export function sameAreas(a: readonly PageArea[] | null, b: readonly PageArea[]): boolean {
  return a !== null && a.length === b.length && a.every((area, i) => sameArea(area, b[i]));
}

/**
 * While some overlay is open, reports the areas of the elements marked
 * `data-overlay` on every frame they change (a suggestion list grows as the
 * user types); answers the function that stops.
 */
export function watchOverlayAreas(report: (areas: PageArea[]) => void): () => void {
  let last: PageArea[] | null = null;
  let frame = 0;
  const measure = () => {
    const boxes = [...document.querySelectorAll<HTMLElement>('[data-overlay]')].map((e) => e.getBoundingClientRect());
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
