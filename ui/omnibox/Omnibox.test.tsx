// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { NameEntry, TermRecord } from '../bridge/types';

const bridge = vi.hoisted(() => ({
  listTerms: vi.fn(async (): Promise<TermRecord[]> => [
    { term: 'nolt', handler: 'nolt', description: 'Search the public nolt registry', source: 'builtin', origin: null },
    { term: 'garage', handler: 'prompt', description: null, source: 'nolt', origin: null },
    { term: 'garden', handler: 'prompt', description: null, source: 'nolt', origin: null },
  ]),
  listNameEntries: vi.fn(async (): Promise<NameEntry[]> => []),
}));
vi.mock('../bridge/commands', () => bridge);

const { isAddressKey, Omnibox } = await import('./Omnibox');
const { visitHistory } = await import('./history');
const { termCache } = await import('../bridge/termCache');
const { DETECT_DELAY_MS } = await import('./realm');

let root: HTMLElement;
let navigated: string[];

const field = () => root.querySelector<HTMLInputElement>('input[role="combobox"]')!;
const options = () => [...root.querySelectorAll('[role="option"]')].map((o) => `${o.querySelector('[data-why]')!.textContent} ${o.querySelector('[data-text]')!.textContent}`);
const selection = () => [field().selectionStart, field().selectionEnd];
const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));

/** Types as an engine does: each character replaces the selection and fires an input event. */
async function type(text: string) {
  for (const ch of text) {
    await act(() => {
      const f = field();
      const start = f.selectionStart ?? f.value.length;
      f.value = f.value.slice(0, start) + ch + f.value.slice(f.selectionEnd ?? start);
      f.setSelectionRange(start + 1, start + 1);
      f.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: ch }));
    });
  }
}

async function backspace() {
  await act(() => {
    const f = field();
    const start = f.selectionStart!;
    const end = f.selectionEnd!;
    const from = start === end ? start - 1 : start;
    f.value = f.value.slice(0, from) + f.value.slice(end);
    f.setSelectionRange(from, from);
    f.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'deleteContentBackward' }));
  });
}

/** Presses a key; answers whether the page took it (prevented the engine's own action). */
async function press(key: string, mods: KeyboardEventInit = {}): Promise<boolean> {
  let taken = false;
  await act(() => {
    const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...mods });
    field().dispatchEvent(event);
    taken = event.defaultPrevented;
  });
  return taken;
}

async function submit() {
  await act(() => {
    field().form!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
  });
}

async function focusField() {
  await act(() => field().focus());
  await settle();
  await act(() => field().setSelectionRange(0, field().value.length));
}

beforeEach(async () => {
  visitHistory.clear();
  visitHistory.record({ input: 'garage', address: 'vorn://garage.vorn/' });
  visitHistory.record({ input: 'garage', address: 'vorn://garage.vorn/' });
  visitHistory.record({ input: 'vorn://garage.vorn/?q=cheap%20tires', address: 'vorn://garage.vorn/?q=cheap%20tires' });
  await termCache.read();
  root = document.createElement('div');
  document.body.append(root);
  navigated = [];
  await act(() => render(<Omnibox displayUrl="vorn://home.vorn/" loading={false} onNavigate={(i) => navigated.push(i)} />, root));
  await focusField();
});

afterEach(() => {
  render(null, root);
  root.remove();
});

describe('Omnibox inline completion', () => {
  it('completes the top visited match after the caret, the completed part selected', async () => {
    expect(field().getAttribute('aria-autocomplete')).toBe('both');
    await type('ga');
    expect(field().value).toBe('garage');
    expect(selection()).toEqual([2, 6]);
    expect(options()[0]).toBe('visited 2× garage');
    // the next key that agrees with the completion keeps it
    await type('r');
    expect(field().value).toBe('garage');
    expect(selection()).toEqual([3, 6]);
  });

  it.each([
    ['Tab', {}],
    ['ArrowRight', {}],
  ])('%s accepts it: the caret goes to the end and the text counts as typed', async (key, mods) => {
    await type('ga');
    expect(await press(key, mods)).toBe(true);
    expect(field().value).toBe('garage');
    expect(selection()).toEqual([6, 6]);
    // Escape now closes the list and keeps the accepted text
    await press('Escape');
    expect(field().value).toBe('garage');
  });

  it('Tab without a completion is left to move the focus', async () => {
    await type('zz');
    expect(field().value).toBe('zz');
    expect(await press('Tab')).toBe(false);
  });

  it('deleting the completion does not bring it back', async () => {
    await type('ga');
    await backspace();
    expect(field().value).toBe('ga');
    expect(selection()).toEqual([2, 2]);
  });

  it('Return opens the completed entry as it is', async () => {
    await type('garage.vorn/?q=ch');
    expect(field().value).toBe('garage.vorn/?q=cheap tires');
    await submit();
    expect(navigated).toEqual(['vorn://garage.vorn/?q=cheap%20tires']);
  });

  it('an entry never visited is offered but does not complete', async () => {
    await type('gard');
    expect(field().value).toBe('gard');
    expect(options()).toEqual(['compute garden']);
    await submit();
    expect(navigated).toEqual(['gard']);
  });
});

describe('Omnibox keys', () => {
  it('the first Escape closes the list and drops the completion, the second brings back the address', async () => {
    await type('ga');
    expect(await press('Escape')).toBe(true);
    expect(root.querySelector('[role="listbox"]')).toBeNull();
    expect(field().value).toBe('ga');
    expect(await press('Escape')).toBe(true);
    expect(field().value).toBe('home.vorn');
    expect(document.activeElement).toBe(field());
    // nothing typed any more: a third Escape is left alone
    expect(await press('Escape')).toBe(false);
  });

  it('Shift+Delete removes the selected entry from the history and the list', async () => {
    await type('gar');
    await press('Escape');
    await press('ArrowDown');
    expect(options()).toEqual(['visited 2× garage', 'visited 1× garage.vorn/?q=cheap tires', 'compute garden']);
    await press('ArrowDown');
    expect(field().value).toBe('vorn://garage.vorn/?q=cheap%20tires');
    expect(await press('Delete', { shiftKey: true })).toBe(true);
    expect(visitHistory.read().map((v) => v.input)).toEqual(['garage']);
    expect(options()).toEqual(['visited 2× garage', 'compute garden']);
    // the selection stays in place, on the entry that moved up
    expect(field().value).toBe('garden');
    expect(field().getAttribute('aria-activedescendant')).toBe('omnibox-suggestion-1');
  });

  it('Shift+Delete on an entry that was never visited removes nothing', async () => {
    await type('gard');
    await press('ArrowDown');
    expect(await press('Delete', { shiftKey: true })).toBe(false);
    expect(options()).toEqual(['compute garden']);
  });

  it('a visited place keeps its label: the realm is submitted by its name', async () => {
    visitHistory.record({ input: 'vorn:garden', address: 'vorn://garden.vorn/' });
    await type('gard');
    await press('ArrowDown');
    expect(options()).toEqual(['visited 1× garden']);
    await submit();
    expect(navigated).toEqual(['garden']);
  });
});

describe('Omnibox focus', () => {
  it('an address sent within the frame that focused the field leaves it unfocused', async () => {
    await act(() => field().blur());
    // The frame's callbacks wait until the test runs them.
    const frames: FrameRequestCallback[] = [];
    const frame = vi.spyOn(window, 'requestAnimationFrame').mockImplementation((cb) => frames.push(cb));
    try {
      await act(() => field().focus());
      await type('help');
      await submit();
      expect(navigated).toEqual(['help']);
      expect(document.activeElement).not.toBe(field());
      // In a browser, selecting a field's text focuses it again.
      const select = vi.spyOn(field(), 'select');
      await act(() => frames.splice(0).forEach((cb) => cb(0)));
      expect(select).not.toHaveBeenCalled();
      expect(document.activeElement).not.toBe(field());
    } finally {
      frame.mockRestore();
    }
  });
});

describe('Omnibox realm detection', () => {
  const detected = () => act(async () => new Promise((r) => setTimeout(r, DETECT_DELAY_MS + 20)));

  it('Return sends the whole prompt typed after the realm was found, not the part found first', async () => {
    await type('garage, cheap');
    await detected();
    expect(root.querySelector('[data-term-badge]')?.textContent).toBe('garage.vorn');
    await type(' tires');
    await detected();
    await submit();
    expect(navigated).toEqual(['vorn://garage.vorn/?q=cheap%20tires']);
  });

  it('the realm found goes when the text no longer names it', async () => {
    await type('garage, cheap');
    await detected();
    await act(() => {
      field().value = 'gar';
      field().dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'deleteContentBackward' }));
    });
    await detected();
    expect(root.querySelector('[data-term-badge]')).toBeNull();
    await submit();
    expect(navigated).toEqual(['gar']);
  });
});

describe('the keys that take the address field', () => {
  const press = (key: string, mods: Partial<Record<'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey', boolean>> = {}) => ({
    key,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    ...mods,
  });
  it.each<[string, ReturnType<typeof press>, boolean]>([
    ['Ctrl+L', press('l', { ctrlKey: true }), true],
    ['Ctrl+Shift+L', press('L', { ctrlKey: true, shiftKey: true }), true],
    ['Cmd+L', press('l', { metaKey: true }), true],
    ['Alt+D', press('d', { altKey: true }), true],
    ['F6', press('F6'), true],
    ['a plain l types', press('l'), false],
    ['a plain d types', press('d'), false],
    ['Ctrl+D is no address key', press('d', { ctrlKey: true }), false],
    ['Ctrl+Alt+L is left alone', press('l', { ctrlKey: true, altKey: true }), false],
    ['Ctrl+Alt+D is left alone', press('d', { ctrlKey: true, altKey: true }), false],
    ['Alt+Cmd+D is left alone', press('d', { metaKey: true, altKey: true }), false],
    ['Shift+F6 is left alone', press('F6', { shiftKey: true }), false],
  ])('%s', (_name, typed, takes) => {
    expect(isAddressKey(typed)).toBe(takes);
  });
});
