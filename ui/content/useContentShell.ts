// The interface's side of the content views while it runs in the NOLT
// window: which tab's view shows, where the page area is, whether an
// overlay covers it, and the shell's reports. Outside the window (browser
// mode) it does nothing at all: no op is sent and no event listened to.
import type { RefObject } from 'preact';
import { useEffect, useRef } from 'preact/hooks';
import { contentOps } from '../bridge/shell/content';
import { useLatest } from '../hooks/useLatest';
import { listenContent } from './events';
import type { ContentEvent } from './events';
import { overlays } from './overlay';
import { usePageArea, watchOverlayAreas } from './place';

/** Sends an op and forgets it: a refusal is the shell's to log, the interface goes on. */
export function sendOp(request: Promise<unknown>): void {
  request.catch((error: unknown) => console.warn('[NOLT] content op refused:', error));
}

export interface ContentShellOptions {
  /** True inside the NOLT window. */
  enabled: boolean;
  /** The tab whose view is visible, or null. */
  shownTab: string | null;
  pageArea: RefObject<HTMLElement | null>;
  onEvent: (event: ContentEvent) => void;
}

export function useContentShell({ enabled, shownTab, pageArea, onEvent }: ContentShellOptions): void {
  const handler = useLatest(onEvent);
  const lastShown = useRef<string | null>(null);

  useEffect(() => {
    if (!enabled) return;
    let stop: (() => void) | null = null;
    let alive = true;
    listenContent((event) => handler.current(event)).then(
      (off) => (alive ? (stop = off) : off()),
      (error: unknown) => console.warn('[NOLT] content events unavailable:', error),
    );
    return () => {
      alive = false;
      stop?.();
    };
  }, [enabled]);

  // While a view is shown, the shell hears whether an overlay is open and,
  // frame by frame, where: it draws those parts of the interface over the
  // content. With no view shown it has nothing to draw them over.
  const contentShown = shownTab !== null;
  useEffect(() => {
    if (!enabled || !contentShown) return;
    let stopWatching: (() => void) | null = null;
    const follow = (open: boolean, modal: boolean) => {
      stopWatching?.();
      stopWatching = null;
      if (open) stopWatching = watchOverlayAreas((areas) => sendOp(contentOps.overlay(true, areas, modal)));
      else sendOp(contentOps.overlay(false));
    };
    follow(overlays.isOpen(), overlays.isModal());
    const stopOverlays = overlays.subscribe(follow);
    return () => {
      stopOverlays();
      stopWatching?.();
    };
  }, [enabled, contentShown]);

  useEffect(() => {
    if (!enabled) return;
    document.documentElement.toggleAttribute('data-content-shown', shownTab !== null);
    if (lastShown.current === shownTab) return;
    lastShown.current = shownTab;
    sendOp(contentOps.show(shownTab));
  }, [enabled, shownTab]);

  usePageArea(pageArea, enabled, (area) => sendOp(contentOps.place(area)));
}
