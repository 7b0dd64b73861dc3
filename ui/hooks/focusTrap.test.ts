import { describe, expect, it } from 'vitest';
import { wrapFocus } from './focusTrap';

describe('wrapFocus', () => {
  it.each<[string, number, number, boolean, number | null]>([
    ['Tab on the last control wraps to the first', 3, 2, false, 0],
    ['Shift+Tab on the first wraps to the last', 3, 0, true, 2],
    ['Tab in the middle is left to the browser', 3, 1, false, null],
    ['Shift+Tab in the middle is left to the browser', 3, 2, true, null],
    ['Tab with the focus outside the controls enters at the first', 3, -1, false, 0],
    ['Shift+Tab with the focus outside enters at the last', 3, -1, true, 2],
    ['a single control keeps the focus either way', 1, 0, false, 0],
    ['a single control keeps the focus backwards too', 1, 0, true, 0],
    ['nothing to focus leaves the browser alone', 0, -1, false, null],
  ])('%s', (_name, count, index, backwards, expected) => {
    expect(wrapFocus(count, index, backwards)).toBe(expected);
  });
});
