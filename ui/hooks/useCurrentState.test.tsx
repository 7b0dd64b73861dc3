// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { useCurrentReducer, useCurrentState } from './useCurrentState';
import type { Current, Update } from './useCurrentState';

let root: HTMLElement | null = null;
afterEach(() => {
  if (root) render(null, root);
  root?.remove();
  root = null;
});

function mount(probe: () => null) {
  root = document.createElement('div');
  document.body.append(root);
  const Probe = probe;
  return act(() => render(<Probe />, root!));
}

describe('useCurrentState', () => {
  it('two changes in one event compose, and the current value is there before the render', async () => {
    const rendered: number[] = [];
    let set: (u: Update<number>) => void = () => undefined;
    let now: Current<number> = { current: -1 };
    await mount(() => {
      const [value, setValue, current] = useCurrentState(() => 1);
      rendered.push(value);
      set = setValue;
      now = current;
      return null;
    });
    const seen: number[] = [];
    await act(() => {
      set((n) => n + 1);
      seen.push(now.current);
      set((n) => n * 10);
      seen.push(now.current);
    });
    expect(seen).toEqual([2, 20]);
    expect(rendered).toEqual([1, 20]);
  });

  it('setting the value it holds renders nothing; set and now stay the same objects', async () => {
    const renders: unknown[][] = [];
    let set: (u: Update<string>) => void = () => undefined;
    await mount(() => {
      const [value, setValue, now] = useCurrentState('a');
      renders.push([value, setValue, now]);
      set = setValue;
      return null;
    });
    await act(() => set('a'));
    expect(renders).toHaveLength(1);
    await act(() => set('b'));
    expect(renders.map((r) => r[0])).toEqual(['a', 'b']);
    expect(renders[1]![1]).toBe(renders[0]![1]);
    expect(renders[1]![2]).toBe(renders[0]![2]);
  });
});

describe('useCurrentReducer', () => {
  it('applies each action to the current state at once', async () => {
    let dispatch: (a: string) => void = () => undefined;
    let now: Current<string[]> = { current: [] };
    let shown: string[] = [];
    await mount(() => {
      const [state, send, current] = useCurrentReducer(
        (s: string[], a: string) => [...s, a],
        () => ['start'],
      );
      dispatch = send;
      now = current;
      shown = state;
      return null;
    });
    const during: number[] = [];
    await act(() => {
      dispatch('one');
      during.push(now.current.length);
      dispatch('two');
      during.push(now.current.length);
    });
    expect(during).toEqual([2, 3]);
    expect(shown).toEqual(['start', 'one', 'two']);
  });
});
