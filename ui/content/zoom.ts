// The zoom of realm content as plain rules: the levels Ctrl+plus and
// Ctrl+minus step through (those of common browsers), the keys that zoom, and
// what the address field shows. The shell keeps each realm's level and
// reports it ("content.zoom"); the interface only asks for the next one.

/** The levels, in per cent, from the smallest to the largest. */
export const ZOOM_STEPS: readonly number[] = [30, 50, 67, 80, 90, 100, 110, 120, 133, 150, 170, 200, 240, 300];
export const DEFAULT_ZOOM = 100;

export type ZoomMove = 'in' | 'out' | 'reset';

/**
 * The level after `move` from `current`: the next step above or below it
 * (a level between two steps, set by hand in the zoom file, goes to the
 * nearer step in that direction), clamped at the ends; `reset` is 100 %.
 */
export function zoomAfter(current: number, move: ZoomMove): number {
  if (move === 'reset') return DEFAULT_ZOOM;
  if (move === 'in') return ZOOM_STEPS.find((step) => step > current) ?? ZOOM_STEPS[ZOOM_STEPS.length - 1]!;
  return [...ZOOM_STEPS].reverse().find((step) => step < current) ?? ZOOM_STEPS[0]!;
}

export interface ZoomKeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey?: boolean;
  altKey: boolean;
}

// Ctrl with '+' or '=' (the plus key without Shift), '-' and '0', from the
// main keys or the keypad.
const ZOOM_KEYS: Readonly<Record<string, ZoomMove>> = { '+': 'in', '=': 'in', '-': 'out', '0': 'reset' };

/** The zoom a key press asks for, or null. */
export function zoomKey(press: ZoomKeyPress): ZoomMove | null {
  if (!(press.ctrlKey || press.metaKey === true) || press.altKey) return null;
  return ZOOM_KEYS[press.key] ?? null;
}

/** What the address field shows for a level ("110 %"); null at 100 %, where it shows nothing. */
export function zoomText(percent: number): string | null {
  return percent === DEFAULT_ZOOM ? null : `${percent} %`;
}
