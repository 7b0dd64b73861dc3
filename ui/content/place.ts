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
