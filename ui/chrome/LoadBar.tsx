// The load bar along the bottom edge of the navigation bar, right above the
// page area: drawn by the interface, so the content view, which covers the
// page area, never hides it.
import { useEffect, useRef, useState } from 'preact/hooks';
import { stepLoadBar } from './loadBar';
import type { LoadBar as Bar, LoadSignals } from './loadBar';

/** How often a load without progress of its own is looked at again. */
const TICK_MS = 100;

export function LoadBar(signals: LoadSignals) {
  const bar = useRef<Bar | null>(null);
  const [, setTick] = useState(0);
  bar.current = stepLoadBar(bar.current, signals, performance.now());
  const { loading } = signals;
  // While the tab loads the bar is stepped again, so a slow navigate shows and creeps.
  useEffect(() => {
    if (!loading) return;
    const timer = setInterval(() => setTick((n) => n + 1), TICK_MS);
    return () => clearInterval(timer);
  }, [loading]);
  const now = bar.current;
  if (now === null || !now.visible) return null;
  const percent = Math.round(now.fraction * 100);
  return (
    <div
      data-load-bar
      role="progressbar"
      aria-label="Loading"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={percent}
      class="pointer-events-none absolute bottom-0 left-0 h-[2px] bg-foreground/80 transition-[width] duration-200 ease-out"
      style={{ width: `${percent}%` }}
    />
  );
}
