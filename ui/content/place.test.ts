import { describe, expect, it } from 'vitest';
import { pageAreaOf, sameArea } from './place';

describe('pageAreaOf', () => {
  it.each([
    ['whole pixels', { left: 0, top: 92, width: 1180, height: 660 }, { x: 0, y: 92, width: 1180, height: 660 }],
    ['edges rounded, not the size alone', { left: 0.4, top: 91.6, width: 1179.4, height: 660.5 }, { x: 0, y: 92, width: 1180, height: 660 }],
    ['a collapsed box', { left: 10, top: 20, width: -5, height: 0 }, { x: 10, y: 20, width: 0, height: 0 }],
  ])('%s', (_name, box, area) => {
    expect(pageAreaOf(box)).toEqual(area);
  });

  it.each([
    ['nothing reported yet', null, false],
    ['the same area', { x: 0, y: 92, width: 1180, height: 660 }, true],
    ['moved', { x: 0, y: 93, width: 1180, height: 660 }, false],
    ['resized', { x: 0, y: 92, width: 1180, height: 661 }, false],
  ])('sameArea: %s', (_name, before, same) => {
    expect(sameArea(before, { x: 0, y: 92, width: 1180, height: 660 })).toBe(same);
  });
});
