import { describe, expect, it } from 'vitest';
import { overlayRegistry } from './overlay';

describe('overlayRegistry', () => {
  it.each<[string, (r: ReturnType<typeof overlayRegistry>) => void, boolean[], boolean]>([
    ['one overlay opens and closes', (r) => r.open()(), [true, false], false],
    [
      'an overlay closed twice is heard closing once',
      (r) => {
        const a = r.open();
        a();
        a();
      },
      [true, false],
      false,
    ],
    [
      'two overlays: closed only when both are',
      (r) => {
        const a = r.open();
        const b = r.open();
        a();
        b();
      },
      [true, false],
      false,
    ],
    [
      'closing one of two keeps it open',
      (r) => {
        r.open();
        r.open()();
      },
      [true],
      true,
    ],
    [
      'closing the same overlay twice does not close another',
      (r) => {
        const a = r.open();
        r.open();
        a();
        a();
      },
      [true],
      true,
    ],
  ])('%s', (_name, run, heard, openAtEnd) => {
    const registry = overlayRegistry();
    const changes: boolean[] = [];
    registry.subscribe((open) => changes.push(open));
    run(registry);
    expect(changes).toEqual(heard);
    expect(registry.isOpen()).toBe(openAtEnd);
  });
});

describe('modal and passive overlays', () => {
  it('is modal while a modal overlay is open, whatever passive ones do', () => {
    const registry = overlayRegistry();
    const heard: [boolean, boolean][] = [];
    registry.subscribe((open, modal) => heard.push([open, modal]));
    const bar = registry.open(false);
    const popover = registry.open();
    popover();
    bar();
    expect(heard).toEqual([
      [true, false],
      [true, true],
      [true, false],
      [false, false],
    ]);
    expect([registry.isOpen(), registry.isModal()]).toEqual([false, false]);
  });

  it('a second passive overlay changes nothing anyone hears', () => {
    const registry = overlayRegistry();
    const heard: [boolean, boolean][] = [];
    const a = registry.open(false);
    registry.subscribe((open, modal) => heard.push([open, modal]));
    const b = registry.open(false);
    a();
    expect(heard).toEqual([]);
    b();
    expect(heard).toEqual([[false, false]]);
  });
});
