// Whether any interface overlay (suggestion list, wallet panel, naming
// dialog, site information, …) is open. While one is, the shell gives the
// interface every input event, even over the page area where the content
// view otherwise takes them; so every popover drawn over the page area
// registers here for as long as it is open.
import { useEffect } from 'preact/hooks';

export interface OverlayRegistry {
  /** Marks one overlay open; answers the function that marks it closed (running it twice is harmless). */
  open(): () => void;
  isOpen(): boolean;
  /** `listener` hears every change between "none open" and "some open". */
  subscribe(listener: (open: boolean) => void): () => void;
}

export function overlayRegistry(): OverlayRegistry {
  const open = new Set<symbol>();
  const listeners = new Set<(open: boolean) => void>();
  const tell = (now: boolean) => listeners.forEach((l) => l(now));
  return {
    open() {
      const token = Symbol('overlay');
      open.add(token);
      if (open.size === 1) tell(true);
      return () => {
        if (!open.delete(token)) return;
        if (open.size === 0) tell(false);
      };
    },
    isOpen: () => open.size > 0,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The interface's one registry. */
export const overlays: OverlayRegistry = overlayRegistry();

/** Registers the calling component's overlay as open while `open` is true. */
export function useOverlay(open: boolean, registry: OverlayRegistry = overlays): void {
  useEffect(() => (open ? registry.open() : undefined), [open, registry]);
}
