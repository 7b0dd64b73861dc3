import { describe, expect, it } from 'vitest';
import { LIST_MIN_WIDTH, listPlacement, WINDOW_MARGIN } from './placement';

describe('listPlacement', () => {
  it.each([
    ['a wide field: the list is the field', { left: 200, width: 700 }, 1180, { offset: 0, width: 700 }],
    // the case of a realm page at the smallest window: the field is 158 px
    ['a narrow field: the list keeps a readable width, from the field edge', { left: 150, width: 158 }, 720, { offset: 0, width: LIST_MIN_WIDTH }],
    ['a narrow field near the right edge: the list moves left', { left: 500, width: 158 }, 720, { offset: 720 - WINDOW_MARGIN - LIST_MIN_WIDTH - 500, width: LIST_MIN_WIDTH }],
    ['a window narrower than the readable width: the list spans it', { left: 120, width: 100 }, 400, { offset: WINDOW_MARGIN - 120, width: 400 - 2 * WINDOW_MARGIN }],
  ])('%s', (_name, field, windowWidth, expected) => {
    expect(listPlacement(field, windowWidth)).toEqual(expected);
  });

  it('never leaves the window', () => {
    for (const windowWidth of [300, 720, 1000]) {
      for (let left = 0; left < windowWidth; left += 37) {
        const field = { left, width: 120 };
        const { offset, width } = listPlacement(field, windowWidth);
        expect(left + offset).toBeGreaterThanOrEqual(WINDOW_MARGIN);
        expect(left + offset + width).toBeLessThanOrEqual(windowWidth - WINDOW_MARGIN);
        expect(width).toBe(Math.min(LIST_MIN_WIDTH, windowWidth - 2 * WINDOW_MARGIN));
      }
    }
  });
});
