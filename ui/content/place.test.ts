import { describe, expect, it } from 'vitest';
import type { OverlayArea } from '../bridge/shell/content';
import { overlayAreas, pageAreaOf, sameArea, watchOverlayAreas } from './place';
import type { OverlayPage } from './place';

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

describe('overlayAreas', () => {
  it.each([
    ['a list under the address field: its own box, not its shadow', [{ left: 300, top: 80, width: 500, height: 240, radius: 12 }], [{ x: 300, y: 80, width: 500, height: 240, radius: 12 }]],
    ['kept inside the window at its top-left corner', [{ left: -10, top: -5, width: 100, height: 50, radius: 0 }], [{ x: 0, y: 0, width: 90, height: 45, radius: 0 }]],
    ['a radius no larger than half the box', [{ left: 0, top: 0, width: 40, height: 20, radius: 9999 }], [{ x: 0, y: 0, width: 40, height: 20, radius: 10 }]],
    ['a closed (empty) box counts for nothing', [{ left: 10, top: 5, width: 0, height: 50, radius: 12 }], []],
    [
      'two open at once, each covered to whole px',
      [
        { left: 100, top: 100, width: 10, height: 10, radius: 2 },
        { left: 400.5, top: 100.4, width: 10, height: 10, radius: 0 },
      ],
      [
        { x: 100, y: 100, width: 10, height: 10, radius: 2 },
        { x: 400, y: 100, width: 11, height: 11, radius: 0 },
      ],
    ],
  ])('%s', (_name, boxes, areas) => {
    expect(overlayAreas(boxes)).toEqual(areas);
  });
});

describe('watchOverlayAreas', () => {
  /** A page whose overlay boxes the test sets, with frames and changes it runs by hand. */
  function fakePage(boxes: { left: number; top: number; width: number; height: number; radius: number }[]) {
    const frames: (() => void)[] = [];
    let changed: (() => void) | null = null;
    const page: OverlayPage & { measured: number } = {
      measured: 0,
      boxes: () => {
        page.measured++;
        return boxes;
      },
      beforeFrame(run) {
        frames.push(run);
        return () => frames.splice(frames.indexOf(run) >>> 0, 1);
      },
      watch(listener) {
        changed = listener;
        return () => {
          changed = null;
        };
      },
    };
    return {
      page,
      boxes,
      frames,
      change: () => changed?.(),
      watching: () => changed !== null,
      drawFrame: () => frames.splice(0).forEach((run) => run()),
    };
  }
  const list = { left: 300, top: 80, width: 500, height: 240, radius: 12 };
  const taller = { ...list, height: 280 };

  it('reports at once, then once per frame after changes, and only what differs', () => {
    const f = fakePage([list]);
    const reports: OverlayArea[][] = [];
    watchOverlayAreas((areas) => reports.push(areas), f.page);
    expect(reports).toEqual([overlayAreas([list])]);

    // Three changes before one frame: measured once, at the frame.
    f.boxes[0] = taller;
    f.change();
    f.change();
    f.change();
    expect(f.frames).toHaveLength(1);
    expect(reports).toHaveLength(1);
    f.drawFrame();
    expect(reports).toEqual([overlayAreas([list]), overlayAreas([taller])]);

    // A change that moves nothing is measured but not reported.
    f.change();
    f.drawFrame();
    expect(reports).toHaveLength(2);
  });

  it('measures nothing and asks for no frame while nothing changes', () => {
    const f = fakePage([list]);
    watchOverlayAreas(() => undefined, f.page);
    const measured = f.page.measured;
    f.drawFrame();
    f.drawFrame();
    expect(f.frames).toEqual([]);
    expect(f.page.measured).toBe(measured);
  });

  it('stops watching and drops the measurement it had asked for', () => {
    const f = fakePage([list]);
    const reports: OverlayArea[][] = [];
    const stop = watchOverlayAreas((areas) => reports.push(areas), f.page);
    f.boxes[0] = taller;
    f.change();
    stop();
    expect(f.watching()).toBe(false);
    f.drawFrame();
    expect(reports).toHaveLength(1);
  });
});
