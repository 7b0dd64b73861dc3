import { describe, expect, it } from 'vitest';
import { creep, MIN_FRACTION, SLOW_LOAD_MS, stepLoadBar } from './loadBar';
import type { LoadBar, LoadSignals } from './loadBar';

const navigating: LoadSignals = { tab: 'a', loading: true, progress: null };
const content = (progress: number): LoadSignals => ({ tab: 'a', loading: true, progress });
const idle: LoadSignals = { tab: 'a', loading: false, progress: null };

/** Runs the signals, each at its time, and answers every bar. */
function run(steps: readonly [number, LoadSignals][]): (LoadBar | null)[] {
  const bars: (LoadBar | null)[] = [];
  let bar: LoadBar | null = null;
  for (const [at, signals] of steps) {
    bar = stepLoadBar(bar, signals, at);
    bars.push(bar);
  }
  return bars;
}

const shown = (bars: (LoadBar | null)[]) => bars.map((b) => b?.visible ?? false);

describe('stepLoadBar', () => {
  it('shows nothing while the tab does not load', () => {
    expect(stepLoadBar(null, idle, 0)).toBeNull();
  });

  it('shows a slow navigate only after a moment, then creeps on', () => {
    const bars = run([
      [1000, navigating],
      [1000 + SLOW_LOAD_MS - 1, navigating],
      [1000 + SLOW_LOAD_MS, navigating],
      [1000 + SLOW_LOAD_MS + 2000, navigating],
      [1000 + SLOW_LOAD_MS + 60_000, navigating],
    ]);
    expect(shown(bars)).toEqual([false, false, true, true, true]);
    expect(bars[2]!.fraction).toBeCloseTo(MIN_FRACTION);
    expect(bars[3]!.fraction).toBeGreaterThan(bars[2]!.fraction);
    expect(bars[4]!.fraction).toBeGreaterThan(bars[3]!.fraction);
    expect(bars[4]!.fraction).toBeLessThan(1);
  });

  it('never shows a navigate that answers within the moment', () => {
    const bars = run([
      [0, navigating],
      [SLOW_LOAD_MS / 2, navigating],
      [SLOW_LOAD_MS - 1, idle],
      [SLOW_LOAD_MS * 3, idle],
    ]);
    expect(shown(bars)).toEqual([false, false, false, false]);
  });

  it("shows a content load's progress at once and goes when it finishes", () => {
    const bars = run([
      [0, content(0.1)],
      [50, content(0.6)],
      [80, content(1)],
      [90, idle],
    ]);
    expect(shown(bars)).toEqual([true, true, true, false]);
    expect(bars.slice(0, 3).map((b) => b!.fraction)).toEqual([0.1, 0.6, 1]);
  });

  it('does not move back when a slow navigate hands over to its content', () => {
    const bars = run([
      [0, navigating],
      [SLOW_LOAD_MS + 5000, navigating],
      [SLOW_LOAD_MS + 5001, content(0.1)],
      [SLOW_LOAD_MS + 5100, content(0.95)],
    ]);
    const crept = creep(5000);
    expect(bars[1]!.fraction).toBeCloseTo(crept);
    expect(bars[2]!.fraction).toBeCloseTo(crept);
    expect(bars[3]!.fraction).toBe(0.95);
    expect(shown(bars)).toEqual([false, true, true, true]);
  });

  it('stays shown when a shown content load loses its progress but still loads', () => {
    const bars = run([
      [0, content(0.3)],
      [10, navigating],
    ]);
    expect(shown(bars)).toEqual([true, true]);
    expect(bars[1]!.fraction).toBe(0.3);
  });

  it("starts afresh for another tab's load", () => {
    const bars = run([
      [0, navigating],
      [SLOW_LOAD_MS * 2, navigating],
      [SLOW_LOAD_MS * 2 + 1, { tab: 'b', loading: true, progress: null }],
    ]);
    expect(shown(bars)).toEqual([false, true, false]);
    expect(bars[2]!.since).toBe(SLOW_LOAD_MS * 2 + 1);
  });

  it('keeps progress within 0 and 1 and above the least that is seen', () => {
    expect(stepLoadBar(null, content(0), 0)!.fraction).toBe(MIN_FRACTION);
    expect(stepLoadBar(null, content(7), 0)!.fraction).toBe(1);
  });
});
