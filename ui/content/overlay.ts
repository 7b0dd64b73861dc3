// Whether any interface overlay (suggestion list, wallet panel, naming
// dialog, site information, the find bar, …) is open. While a modal one is
// (a popover: a click outside closes it), the shell gives the interface every
// input event, even over the page area where the content view otherwise
// takes them; while only passive ones are (the find bar), the page keeps the
// pointer outside them. So every overlay drawn over the page area registers
// here for as long as it is open.
import { useEffect } from 'preact/hooks';

export interface OverlayRegistry {
  /** Marks one overlay open, modal unless told; answers the function that marks it closed (running it twice is harmless). */
  open(modal?: boolean): () => void;
  isOpen(): boolean;
  /** Whether an open overlay is modal. */
  isModal(): boolean;
  /** `listener` hears every change of "some open" and of "some modal open". */
  subscribe(listener: (open: boolean, modal: boolean) => void): () => void;
}

export function overlayRegistry(): OverlayRegistry {
  const open = new Map<symbol, boolean>();
  const listeners = new Set<(open: boolean, modal: boolean) => void>();
  const modalOpen = () => [...open.values()].some((modal) => modal);
  const change = (edit: () => void) => {
    const before = [open.size > 0, modalOpen()];
    edit();
    const after = [open.size > 0, modalOpen()] as const;
    if (after[0] !== before[0] || after[1] !== before[1]) listeners.forEach((l) => l(after[0], after[1]));
  };
  return {
    open(modal = true) {
      const token = Symbol('overlay');
      change(() => open.set(token, modal));
      return () => {
        if (open.has(token)) change(() => open.delete(token));
      };
    },
    isOpen: () => open.size > 0,
    isModal: modalOpen,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The interface's one registry. */
export const overlays: OverlayRegistry = overlayRegistry();

/** Registers the calling component's overlay as open while `open` is true; `modal: false` leaves the page usable around it. */
export function useOverlay(open: boolean, registry: OverlayRegistry = overlays, modal = true): void {
  useEffect(() => (open ? registry.open(modal) : undefined), [open, registry, modal]);
}
