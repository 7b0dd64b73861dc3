import { describe, expect, it } from 'vitest';
import { pageKeyAction } from './pageKeys';
import type { PageKeyAction, PageKeyContext, PageKeyPress } from './pageKeys';

const press = (key: string, more: Partial<PageKeyPress> = {}): PageKeyPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  defaultPrevented: false,
  ...more,
});
const loading: PageKeyContext = { loading: true, modalOpen: false };
const idle: PageKeyContext = { loading: false, modalOpen: false };

describe('pageKeyAction', () => {
  it.each<[string, PageKeyPress, PageKeyContext, PageKeyAction | null]>([
    ['Escape stops a load', press('Escape'), loading, { kind: 'stop' }],
    ['Escape with nothing loading does nothing', press('Escape'), idle, null],
    ['Escape the address field took is its own', press('Escape', { defaultPrevented: true }), loading, null],
    ['Escape closes an open popover and stops nothing', press('Escape'), { loading: true, modalOpen: true }, null],
    ['Ctrl+Escape is not stop', press('Escape', { ctrlKey: true }), loading, null],
    ['F5 reloads', press('F5'), idle, { kind: 'reload', bypass: false }],
    ['Shift+F5 reloads past the cache', press('F5', { shiftKey: true }), idle, { kind: 'reload', bypass: true }],
    ['Ctrl+F5 is left alone', press('F5', { ctrlKey: true }), idle, null],
    ['Ctrl+plus zooms in', press('+', { ctrlKey: true, shiftKey: true }), idle, { kind: 'zoom', move: 'in' }],
    ['Ctrl+minus zooms out', press('-', { ctrlKey: true }), loading, { kind: 'zoom', move: 'out' }],
    ['Ctrl+0 resets the zoom', press('0', { ctrlKey: true }), idle, { kind: 'zoom', move: 'reset' }],
    ['a plain minus types', press('-'), idle, null],
    ['Alt+Left goes back', press('ArrowLeft', { altKey: true }), idle, { kind: 'history', move: 'back' }],
    ['Alt+Shift+Left goes back too', press('ArrowLeft', { altKey: true, shiftKey: true }), loading, { kind: 'history', move: 'back' }],
    ['Alt+Right goes forward', press('ArrowRight', { altKey: true }), idle, { kind: 'history', move: 'forward' }],
    ['a plain Left moves the caret', press('ArrowLeft'), idle, null],
    ['Ctrl+Alt+Left is left alone', press('ArrowLeft', { altKey: true, ctrlKey: true }), idle, null],
    ['Alt+Left a field took is its own', press('ArrowLeft', { altKey: true, defaultPrevented: true }), idle, null],
  ])('%s', (_name, typed, context, expected) => {
    expect(pageKeyAction(typed, context)).toEqual(expected);
  });
});
