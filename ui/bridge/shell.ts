// The shell facilities the interface uses: events, deep links and window
// control live in three small modules under ./shell/ that are only fetched
// the first time one of them is needed. Commands go through ./invoke.

/** The attribute that marks an element as a handle for moving the window. */
export const DRAG_REGION_ATTR: string = 'data-nolt-drag-region';

/** Subscribes to an application event; resolves to the function that ends the subscription. */
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<() => void> {
  const events = await import('./shell/events');
  return events.listen<T>(event, handler);
}

/** The vorn: addresses the process was started with, or null when there were none. */
export async function launchDeepLinks(): Promise<string[] | null> {
  const links = await import('./shell/deep-link');
  return links.launchDeepLinks();
}

export async function startWindowMove(): Promise<void> {
  const win = await import('./shell/window');
  return win.startWindowMove();
}

export async function toggleMaximize(): Promise<void> {
  const win = await import('./shell/window');
  return win.toggleMaximize();
}
