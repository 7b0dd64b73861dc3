import { DRAG_REGION_ATTR, startWindowMove } from '../bridge/shell';

// Moving the window. The shell decides for the marked handles: a primary
// press on a marked element itself (never on anything inside it) moves the
// window once the pointer leaves the drag threshold with the button held, and
// a double-click there toggles maximise. The chrome only marks its handles;
// what lies inside them (titles, chips, lists, dialogs) is never a handle.

/** The attribute that makes an element a handle for moving the window; pair it with the class `titlebar-drag`. */
export const DRAG_HANDLE: Readonly<Record<string, string>> = { [DRAG_REGION_ATTR]: '' };

export function warn(message: string, error: unknown): void {
  console.warn(`[NOLT] ${message}:`, error);
}

/** Asks the shell to move the window with the press under way (a tab dragged off the strip's line). */
export function moveWindowWithPress(): void {
  startWindowMove().catch((error) => warn('window move failed', error));
}
