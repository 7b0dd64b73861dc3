// How many content tabs keep their web view alive: the Live realm tabs
// setting, its rule (shared with the backend's check_live_realm_tabs) and
// the number in force, which the Settings page changes and the tabs follow.
import { useEffect, useState } from 'preact/hooks';
import { getSettings } from '../bridge/commands';
import { trim } from '../bridge/termText';

export const MIN_LIVE_TABS = 1;
export const MAX_LIVE_TABS = 32;
/** Chosen by bench/content_limit.mjs: see the README's memory figures. */
export const DEFAULT_LIVE_TABS = 6;

export const LIVE_TABS_REFUSAL = 'Live realm tabs must be a whole number from 1 to 32.';

export type LiveTabsCheck = { ok: true; value: number } | { ok: false; error: string };

/** `text`, trimmed of Unicode white space, as a whole number in ASCII digits from 1 to 32. */
export function checkLiveTabs(text: string): LiveTabsCheck {
  const value = trim(text);
  if (!/^[0-9]{1,2}$/.test(value)) return { ok: false, error: LIVE_TABS_REFUSAL };
  const count = Number(value);
  return count >= MIN_LIVE_TABS && count <= MAX_LIVE_TABS ? { ok: true, value: count } : { ok: false, error: LIVE_TABS_REFUSAL };
}

export interface LiveTabsStore {
  get(): number;
  /** A number outside the range is ignored. */
  set(count: number): void;
  subscribe(listener: (count: number) => void): () => void;
}

export function liveTabsStore(initial = DEFAULT_LIVE_TABS): LiveTabsStore {
  let value = initial;
  const listeners = new Set<(count: number) => void>();
  return {
    get: () => value,
    set(count) {
      if (!Number.isInteger(count) || count < MIN_LIVE_TABS || count > MAX_LIVE_TABS || count === value) return;
      value = count;
      listeners.forEach((l) => l(count));
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The interface's one number in force. */
export const liveTabs: LiveTabsStore = liveTabsStore();

/** The number in force; with `enabled`, read once from the saved settings and followed as it changes. */
export function useLiveTabs(enabled: boolean, store: LiveTabsStore = liveTabs): number {
  const [count, setCount] = useState(store.get());
  useEffect(() => {
    if (!enabled) return;
    const stop = store.subscribe(setCount);
    let alive = true;
    getSettings().then(
      (report) => alive && report !== null && store.set(report.liveRealmTabs),
      () => undefined,
    );
    setCount(store.get());
    return () => {
      alive = false;
      stop();
    };
  }, [enabled, store]);
  return count;
}
