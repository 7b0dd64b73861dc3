// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { useKeyedState } from './useKeyedState';

let root: HTMLElement | null = null;
afterEach(() => {
  if (root) render(null, root);
  root?.remove();
  root = null;
});

let setText: (value: string) => void = () => undefined;
function Probe({ page, start }: { page: string; start: string }) {
  const [text, set] = useKeyedState(page, () => start);
  setText = set;
  return <p>{text}</p>;
}

async function show(page: string, start: string): Promise<string> {
  await act(async () => render(<Probe page={page} start={start} />, root!));
  return root!.textContent ?? '';
}

describe('useKeyedState', () => {
  it('keeps what was set under the same key and starts again under a new one', async () => {
    root = document.createElement('div');
    document.body.append(root);
    expect(await show('garage', 'tires')).toBe('tires');
    await act(async () => setText('cheap tires'));
    expect(await show('garage', 'tires')).toBe('cheap tires');
    expect(await show('bakery', 'bread')).toBe('bread');
    // Back under the first key: a new visit, not the old text.
    expect(await show('garage', 'tires')).toBe('tires');
  });

  it('keeps a change made before the first effects ran', async () => {
    root = document.createElement('div');
    document.body.append(root);
    // Mounted and changed in one go, with no frame in between for effects.
    act(() => {
      render(<Probe page="garage" start="" />, root!);
      setText('typed at once');
    });
    await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(root.textContent).toBe('typed at once');
  });
});
