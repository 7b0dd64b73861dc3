// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { SuggestionList } from './SuggestionList';
import type { Suggestion } from './suggest';

let root: HTMLElement | null = null;
afterEach(() => {
  if (root) render(null, root);
  root?.remove();
  root = null;
});

describe('SuggestionList', () => {
  const list: Suggestion[] = [
    { kind: 'visit', text: 'xmas', input: 'xmas', goes: 'vorn://a-very-long-origin-of-a-local-name.vorn/', why: 'visited 3×', completion: null, visited: 'x' },
    { kind: 'name', text: 'xmas-lights', input: 'xmas-lights', goes: 'vorn://shop.vorn/', why: 'your name', completion: null, visited: null },
  ];

  it('draws on an opaque surface, marks the selection with its own colours and bolds the typed part', async () => {
    root = document.createElement('div');
    document.body.append(root);
    const anchor = { current: root };
    await act(() => render(<SuggestionList id="l" optionId={(i) => `o${i}`} list={list} active={1} typed="xm" anchor={anchor} onChoose={() => undefined} />, root!));
    const ul = root.querySelector('ul')!;
    expect(ul.classList.contains('chrome-solid')).toBe(true);
    expect(ul.className).not.toMatch(/\bbg-chrome\b/);
    const rows = [...root.querySelectorAll('li')];
    expect(rows.map((r) => r.getAttribute('aria-selected'))).toEqual(['false', 'true']);
    expect(rows[1]!.classList.contains('bg-option-active')).toBe(true);
    expect(rows[0]!.classList.contains('bg-option-active')).toBe(false);
    expect(rows.map((r) => r.querySelector('[data-text] strong')?.textContent)).toEqual(['xm', 'xm']);
    expect(rows.map((r) => r.querySelector('[data-why]')?.textContent)).toEqual(['visited 3×', 'your name']);
    // The destination gives way first: it grows from nothing, the main text keeps its own width.
    const goes = rows[0]!.querySelector('[data-goes]')!;
    expect(goes.className).toMatch(/flex-\[1_1_0\]/);
    expect(rows[0]!.querySelector('[data-text]')!.className).not.toMatch(/flex-1|flex-\[/);
  });
});
