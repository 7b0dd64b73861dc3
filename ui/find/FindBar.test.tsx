// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { FindBar } from './FindBar';

let root: HTMLElement | null = null;
afterEach(() => {
  if (root) render(null, root);
  root?.remove();
  root = null;
});

const frame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

// A window with chrome around a page area: the word is in both, three
// times in the page (once split by an inline element, once capitalised).
async function mount() {
  root = document.createElement('div');
  document.body.append(root);
  root.innerHTML = `<nav><button id="before">Orbit tab</button></nav><main id="area"><p>One orbit.</p><p>Two <b>or</b>bit and</p><p>Orbit</p></main><div id="bar"></div>`;
  const area = { current: root.querySelector<HTMLElement>('#area') };
  await act(() => render(<FindBar pageArea={area} contentTab={null} page="help" />, root!.querySelector('#bar')!));
}

async function press(target: EventTarget, key: string, mods: KeyboardEventInit = {}) {
  await act(() => {
    target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...mods }));
  });
  await act(frame);
}

const field = () => root!.querySelector<HTMLInputElement>('[data-find-field]');
const count = () => root!.querySelector('[data-find-count]')?.textContent;
const selected = () => {
  const range = document.getSelection()!.getRangeAt(0);
  return `${range.startContainer.parentElement!.closest('p')!.textContent}@${range.startOffset}`;
};

async function type(text: string) {
  await act(() => {
    field()!.value = text;
    field()!.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

describe('FindBar', () => {
  it('finds in the page area only and walks the matches with Return, Shift+Return and F3, wrapping around', async () => {
    await mount();
    const before = root!.querySelector<HTMLButtonElement>('#before')!;
    before.focus();
    await press(window, 'f', { ctrlKey: true });
    expect(field()).not.toBeNull();
    expect(document.activeElement).toBe(field());
    await type('orbit');
    expect(count()).toBe('1 of 3');
    expect(selected()).toBe('One orbit.@4');

    const walk: [string, KeyboardEventInit, string][] = [
      ['Enter', {}, '2 of 3'],
      ['Enter', {}, '3 of 3'],
      ['Enter', {}, '1 of 3'],
      ['Enter', { shiftKey: true }, '3 of 3'],
      ['F3', {}, '1 of 3'],
      ['F3', { shiftKey: true }, '3 of 3'],
      ['Enter', { shiftKey: true }, '2 of 3'],
    ];
    for (const [key, mods, want] of walk) {
      await press(field()!, key, mods);
      expect(count(), `${key} ${JSON.stringify(mods)}`).toBe(want);
    }
    // The second match starts in the <b>.
    expect(selected()).toBe('Two orbit and@0');

    await press(field()!, 'Escape');
    expect(root!.querySelector('[data-find-bar]')).toBeNull();
    expect(document.activeElement).toBe(before);
  });

  it('matches case when the switch is on, and tells when nothing is found', async () => {
    await mount();
    await press(window, 'f', { ctrlKey: true });
    await type('Orbit');
    expect(count()).toBe('1 of 3');
    const toggle = root!.querySelector<HTMLButtonElement>('[data-find-case]')!;
    expect(toggle.getAttribute('aria-pressed')).toBe('false');
    await act(() => toggle.click());
    expect(toggle.getAttribute('aria-pressed')).toBe('true');
    expect(count()).toBe('1 of 1');
    await type('orbits');
    expect(count()).toBe('No matches');
    expect(root!.querySelector<HTMLButtonElement>('[data-find-next]')!.disabled).toBe(true);
  });

  it('sees the page as it is now: text added after a search is found by the next', async () => {
    await mount();
    await press(window, 'f', { ctrlKey: true });
    await type('orbit');
    expect(count()).toBe('1 of 3');
    root!.querySelector('#area')!.insertAdjacentHTML('beforeend', '<p>A fourth orbit</p>');
    await act(() => Promise.resolve());
    await type('orbi');
    expect(count()).toBe('1 of 4');
  });

  it('Return on a button presses it and does not step twice', async () => {
    await mount();
    await press(window, 'f', { ctrlKey: true });
    await type('orbit');
    const next = root!.querySelector<HTMLButtonElement>('[data-find-next]')!;
    await press(next, 'Enter');
    expect(count()).toBe('1 of 3');
    await act(() => next.click());
    expect(count()).toBe('2 of 3');
  });
});
