// The shell facilities the interface uses: events, deep links and window
// control, each in a small module under ./shell/. They are part of the main
// bundle: the first two are needed at start, and a fetch of its own would
// cost the start-up more than their few hundred bytes. Commands go through
// ./invoke.

/** The attribute that marks an element as a handle for moving the window. */
export const DRAG_REGION_ATTR: string = 'data-nolt-drag-region';

export { listen } from './shell/events';
export { launchDeepLinks } from './shell/deep-link';
export { startWindowMove, toggleMaximize } from './shell/window';
