// The thin bar at the top of the page area while the active tab loads, as
// a plain step function. A content load shows the engine's estimated
// progress at once; a navigate (the registry answering) has no progress of
// its own, so it shows only once it has taken longer than a moment, and
// then creeps towards the end without reaching it. Within one load the bar
// never moves back, even when a navigate hands over to its content.

/** How long a load without progress of its own may take before the bar shows it. */
export const SLOW_LOAD_MS = 400;
/** The least a shown bar covers, so a load that just began is seen. */
export const MIN_FRACTION = 0.05;
/** How far a creeping bar goes, at most. */
const CREEP_LIMIT = 0.85;
/** The time a creeping bar takes to cover about two thirds of its way. */
const CREEP_MS = 3000;

export interface LoadSignals {
  /** The tab the bar follows (the active one). */
  tab: string;
  /** Whether it loads: a navigate waiting for its answer, or its content view loading. */
  loading: boolean;
  /** The content view's estimated progress (0 to 1) while it loads; null when there is none. */
  progress: number | null;
}

export interface LoadBar {
  tab: string;
  /** When this load began, in the clock of `now`. */
  since: number;
  visible: boolean;
  /** How much of the bar is drawn, 0 to 1. */
  fraction: number;
}

/** How far a load without progress of its own has crept `ms` after the bar showed. */
export function creep(ms: number): number {
  return MIN_FRACTION + (CREEP_LIMIT - MIN_FRACTION) * (1 - Math.exp(-Math.max(0, ms) / CREEP_MS));
}

/**
 * The bar at `now`, from the bar before and the tab's signals: null while
 * the tab does not load. A load of another tab than the bar's starts afresh.
 */
export function stepLoadBar(bar: LoadBar | null, signals: LoadSignals, now: number): LoadBar | null {
  if (!signals.loading) return null;
  const same = bar !== null && bar.tab === signals.tab;
  const since = same ? bar.since : now;
  const before = same ? bar.fraction : 0;
  if (signals.progress !== null) {
    return { tab: signals.tab, since, visible: true, fraction: Math.max(before, MIN_FRACTION, Math.min(1, signals.progress)) };
  }
  const waited = now - since;
  if (waited < SLOW_LOAD_MS && !(same && bar.visible)) return { tab: signals.tab, since, visible: false, fraction: before };
  return { tab: signals.tab, since, visible: true, fraction: Math.max(before, creep(waited - SLOW_LOAD_MS)) };
}
