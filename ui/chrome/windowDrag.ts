import { startWindowMove, toggleMaximize } from '../bridge/shell';

/** Presses inside these never move the window. */
export const NO_DRAG_SELECTOR = "input, textarea, select, option, button, a, [contenteditable='true'], [data-no-drag]";

export function pressMovesWindow(target: EventTarget | null, extraExclusion?: string): boolean {
  if (!(target instanceof Element)) return false;
  if (target.closest(NO_DRAG_SELECTOR)) return false;
  if (extraExclusion && target.closest(extraExclusion)) return false;
  return true;
}

export function warn(message: string, error: unknown): void {
  console.warn(`[NOLT] ${message}:`, error);
}

/** Pointer-down handler for the header, footer and tab strip. */
export function chromePointerDown(event: PointerEvent, extraExclusion?: string): void {
  if (event.button !== 0 || !pressMovesWindow(event.target, extraExclusion)) return;
  startWindowMove().catch((error) => warn('window move failed', error));
}

export function chromeDoubleClick(event: MouseEvent, extraExclusion?: string): void {
  if (!pressMovesWindow(event.target, extraExclusion)) return;
  toggleMaximize().catch((error) => warn('maximize failed', error));
}
