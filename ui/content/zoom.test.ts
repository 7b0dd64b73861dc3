import { describe, expect, it } from 'vitest';
import { zoomAfter, zoomKey, zoomText, ZOOM_STEPS } from './zoom';
import type { ZoomKeyPress, ZoomMove } from './zoom';

describe('zoomAfter', () => {
  it.each<[string, number, ZoomMove, number]>([
    ['in from 100', 100, 'in', 110],
    ['out from 100', 100, 'out', 90],
    ['in from 120 to the third step', 120, 'in', 133],
    ['out from 133', 133, 'out', 120],
    ['in stays at the largest', 300, 'in', 300],
    ['out stays at the smallest', 30, 'out', 30],
    ['in from between two steps goes to the next one up', 105, 'in', 110],
    ['out from between two steps goes to the next one down', 105, 'out', 100],
    ['in from below the smallest', 10, 'in', 30],
    ['out from above the largest', 500, 'out', 300],
    ['reset from anywhere', 240, 'reset', 100],
  ])('%s', (_name, current, move, expected) => {
    expect(zoomAfter(current, move)).toBe(expected);
  });

  it('walks every step in and back out', () => {
    const up = [30];
    while (up.length < ZOOM_STEPS.length) up.push(zoomAfter(up.at(-1)!, 'in'));
    expect(up).toEqual(ZOOM_STEPS);
    const down = [300];
    while (down.length < ZOOM_STEPS.length) down.push(zoomAfter(down.at(-1)!, 'out'));
    expect(down).toEqual([...ZOOM_STEPS].reverse());
  });
});

describe('zoomKey', () => {
  const press = (key: string, more: Partial<ZoomKeyPress> = {}): ZoomKeyPress => ({ key, ctrlKey: true, altKey: false, ...more });
  it.each<[string, ZoomKeyPress, ZoomMove | null]>([
    ['Ctrl+plus', press('+'), 'in'],
    ['Ctrl+= (plus without Shift)', press('='), 'in'],
    ['Ctrl+minus', press('-'), 'out'],
    ['Ctrl+0', press('0'), 'reset'],
    ['Cmd+plus', press('+', { ctrlKey: false, metaKey: true }), 'in'],
    ['plus alone types', press('+', { ctrlKey: false }), null],
    ['Ctrl+Alt+plus is not zoom', press('+', { altKey: true }), null],
    ['Ctrl+1 selects a tab', press('1'), null],
    ['Ctrl+underscore', press('_'), null],
  ])('%s', (_name, typed, expected) => {
    expect(zoomKey(typed)).toBe(expected);
  });
});

describe('zoomText', () => {
  it.each<[number, string | null]>([
    [100, null],
    [110, '110 %'],
    [67, '67 %'],
    [300, '300 %'],
  ])('%d', (percent, expected) => {
    expect(zoomText(percent)).toBe(expected);
  });
});
