// The keys that act on the active tab's page from anywhere in the
// interface (a page with focus sends them here, see ../content/actions):
// Escape stops a load, F5 reloads (Shift+F5 past the cache), Alt+Left and
// Alt+Right go back and forward, Ctrl+plus, Ctrl+minus and Ctrl+0 zoom.
import { zoomKey } from '../content/zoom';
import type { ZoomMove } from '../content/zoom';

export type PageKeyAction =
  { kind: 'stop' } | { kind: 'reload'; bypass: boolean } | { kind: 'history'; move: 'back' | 'forward' } | { kind: 'zoom'; move: ZoomMove };

const HISTORY_ARROWS: Readonly<Record<string, 'back' | 'forward'>> = { ArrowLeft: 'back', ArrowRight: 'forward' };

export interface PageKeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  /** Set when a part of the interface (the address field, a popover) took the key for itself. */
  defaultPrevented: boolean;
}

export interface PageKeyContext {
  /** Whether the active tab loads. */
  loading: boolean;
  /** Whether a popover is open (a panel is not): its Escape closes it and stops nothing. */
  modalOpen: boolean;
}

/** What a key press does to the active tab's page, or null for none. */
export function pageKeyAction(press: PageKeyPress, context: PageKeyContext): PageKeyAction | null {
  const modified = press.ctrlKey || press.metaKey || press.altKey;
  if (press.key === 'Escape') {
    const stops = !modified && !press.shiftKey && !press.defaultPrevented && context.loading && !context.modalOpen;
    return stops ? { kind: 'stop' } : null;
  }
  if (press.key === 'F5') return modified ? null : { kind: 'reload', bypass: press.shiftKey };
  const move = HISTORY_ARROWS[press.key];
  if (move !== undefined)
    return press.altKey && !press.ctrlKey && !press.metaKey && !press.defaultPrevented ? { kind: 'history', move } : null;
  const zoom = zoomKey(press);
  return zoom === null ? null : { kind: 'zoom', move: zoom };
}
