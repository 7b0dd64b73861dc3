// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { goesTo } from './navigation';
import type { NewTabPlace } from '../content/events';

describe('a control that goes elsewhere', () => {
  const click = (init: MouseEventInit) => new MouseEvent('click', { cancelable: true, ...init });
  it.each<[string, 'onClick' | 'onAuxClick', MouseEventInit, NewTabPlace | undefined | 'nothing']>([
    ['a click goes there here', 'onClick', {}, undefined],
    ['a Ctrl click opens a tab behind', 'onClick', { ctrlKey: true }, 'back'],
    ['a Cmd click opens a tab behind', 'onClick', { metaKey: true }, 'back'],
    ['a Ctrl+Shift click opens a tab in front', 'onClick', { ctrlKey: true, shiftKey: true }, 'front'],
    ['a Shift click alone goes there here', 'onClick', { shiftKey: true }, undefined],
    ['a middle click opens a tab behind', 'onAuxClick', { button: 1 }, 'back'],
    ['a Shift+middle click opens a tab in front', 'onAuxClick', { button: 1, shiftKey: true }, 'front'],
    ['a right click goes nowhere', 'onAuxClick', { button: 2 }, 'nothing'],
  ])('%s', (_name, handler, init, expected) => {
    const went: (NewTabPlace | undefined)[] = [];
    goesTo((input, place) => {
      expect(input).toBe('registry');
      went.push(place);
    }, 'registry')[handler](click(init));
    expect(went).toEqual(expected === 'nothing' ? [] : [expected]);
  });
});
