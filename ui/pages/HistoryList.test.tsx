// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createVisitHistory } from '../omnibox/history';
import type { Visit } from '../omnibox/history';
import { HistoryList } from './HistoryList';

let root: HTMLElement;

beforeEach(() => {
  root = document.createElement('div');
  document.body.append(root);
});
afterEach(() => {
  render(null, root);
  root.remove();
});

const NOW = Date.UTC(2026, 2, 10, 12);
const visit = (input: string): Visit => ({ input, address: `vorn://${input}.vorn/`, count: 1, last: NOW });

async function mount(inputs: string[]) {
  const stored = new Map([['nolt.history', JSON.stringify(inputs.map(visit))]]);
  const storage = {
    getItem: (key: string) => stored.get(key) ?? null,
    setItem: (key: string, value: string) => void stored.set(key, value),
    removeItem: (key: string) => void stored.delete(key),
  };
  const history = createVisitHistory({ storage: () => storage, now: () => NOW });
  await act(() => render(<HistoryList history={history} now={() => NOW} />, root));
}

const button = (name: string) => [...root.querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') ?? b.textContent) === name)!;
const search = () => root.querySelector<HTMLInputElement>('input[type="search"]')!;
const focusName = () => {
  const el = document.activeElement;
  if (el === search()) return 'search';
  return el instanceof HTMLButtonElement ? (el.getAttribute('aria-label') ?? el.textContent) : (el?.tagName.toLowerCase() ?? null);
};

async function press(name: string) {
  const b = button(name);
  b.focus();
  await act(() => b.click());
}

async function typeSearch(text: string) {
  await act(() => {
    search().value = text;
    search().dispatchEvent(new Event('input', { bubbles: true }));
  });
}

describe('HistoryList keeps the focus on the list as rows go', () => {
  it.each([
    ['Remove on the first row moves it to the next row', [], 'Remove maps', 'Remove weather'],
    ['Remove on the last row moves it to the row before', [], 'Remove help', 'Remove weather'],
    ['Remove on the only row a search left moves it to the search field', ['weat'], 'Remove weather', 'search'],
  ])('%s', async (_name, query, removing, expected) => {
    await mount(['maps', 'weather', 'help']);
    for (const q of query) await typeSearch(q);
    await press(removing);
    expect(button(removing)).toBeUndefined();
    expect(focusName()).toBe(expected);
  });

  it('Clear all, with Clear history then disabled, moves it to the search field; Cancel back to Clear history', async () => {
    await mount(['maps', 'weather']);
    await press('Clear history');
    expect(focusName()).toBe('Cancel');
    await press('Cancel');
    expect(focusName()).toBe('Clear history');
    await press('Clear history');
    await press('Clear all');
    expect(button('Clear history').disabled).toBe(true);
    expect(focusName()).toBe('search');
  });
});
