import { launchDeepLinks, listen } from './shell';
import { asciiLower, trim } from './termText';
import type { DeepLinkEvent } from './types';

export const DEEP_LINK_REPEAT_MS = 1500;
export const DEEP_LINK_MEMORY_LIMIT = 32;

/** "vorn:x" becomes "vorn://x"; anything else is only trimmed. */
export function mendScheme(link: string): string {
  const t = trim(link);
  if (t.length > 5 && asciiLower(t.slice(0, 5)) === 'vorn:' && t[5] !== '/') return 'vorn://' + t.slice(5);
  return t;
}

/**
 * Remembers recently accepted links so that one arriving twice (as a launch
 * link and again as an event, or from a double click) opens once.
 */
export function createDeepLinkMemory(now: () => number = Date.now) {
  const seen = new Map<string, number>();
  return {
    accept(links: readonly unknown[], handler: (link: string) => void): void {
      for (const link of links) {
        if (typeof link !== 'string') continue;
        const lower = asciiLower(trim(link));
        if (!lower.startsWith('vorn://') && !lower.startsWith('vorn:')) continue;
        const key = asciiLower(mendScheme(link));
        const at = now();
        const last = seen.get(key);
        if (last !== undefined && at - last < DEEP_LINK_REPEAT_MS) continue;
        seen.set(key, at);
        if (seen.size > DEEP_LINK_MEMORY_LIMIT) {
          for (const [k, t] of seen) if (t < at - DEEP_LINK_REPEAT_MS) seen.delete(k);
        }
        handler(link);
      }
    },
    size(): number {
      return seen.size;
    },
  };
}

const memory = createDeepLinkMemory();

export interface DeepLinkSources {
  launchDeepLinks: () => Promise<string[] | null>;
  listen: <T>(event: string, handler: (payload: T) => void) => Promise<() => void>;
}

/**
 * Opens launch links and subscribes to later ones. Returns the function that
 * ends the subscription; when called before the subscription is in place,
 * the subscription is ended as soon as it arrives. `afterLaunchLinks` runs
 * once the launch links have been opened (or found missing), unless stopped
 * first: what the user did since the launch comes after them.
 */
export function listenDeepLinks(
  handler: (link: string) => void,
  sources: DeepLinkSources = { launchDeepLinks, listen },
  mem = memory,
  afterLaunchLinks: () => void = () => undefined,
): () => void {
  let stopped = false;
  let unlisten: (() => void) | null = null;

  sources
    .launchDeepLinks()
    .then((links) => {
      if (!stopped && Array.isArray(links) && links.length > 0) mem.accept(links, handler);
    })
    .catch(() => undefined)
    .then(() => {
      if (!stopped) afterLaunchLinks();
    });

  sources
    .listen<DeepLinkEvent>('nolt://open', (payload) => {
      if (stopped) return;
      const urls = payload && Array.isArray(payload.urls) ? payload.urls : [];
      mem.accept(urls, handler);
    })
    .then((off) => {
      if (stopped) safely(off);
      else unlisten = off;
    })
    .catch(() => undefined);

  return () => {
    stopped = true;
    if (unlisten) safely(unlisten);
    unlisten = null;
  };
}

function safely(fn: () => void): void {
  try {
    fn();
  } catch {
    // ending a subscription that is already gone is fine
  }
}
