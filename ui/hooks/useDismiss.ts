import type { RefObject } from 'preact';
import { useEffect } from 'preact/hooks';
import { useLatest } from './useLatest';

export interface DismissHandlers {
  /** A press anywhere outside the anchor. */
  onOutside: () => void;
  /** The Escape key. */
  onEscape: () => void;
}

/**
 * While `open`, a press outside `anchor` or the Escape key dismisses what is
 * anchored there (a popover or panel). The handlers of the latest render run.
 */
export function useDismiss(open: boolean, anchor: RefObject<HTMLElement | null>, handlers: DismissHandlers): void {
  const latest = useLatest(handlers);
  useEffect(() => {
    if (!open) return;
    const onPress = (event: PointerEvent) => {
      if (event.target instanceof Node && anchor.current?.contains(event.target)) return;
      latest.current.onOutside();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') latest.current.onEscape();
    };
    document.addEventListener('pointerdown', onPress, true);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPress, true);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);
}
