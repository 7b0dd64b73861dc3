// @vitest-environment jsdom
import { render } from 'preact';
import { useEffect } from 'preact/hooks';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { useLatest } from './useLatest';

let root: HTMLElement | null = null;
afterEach(() => {
  if (root) render(null, root);
  root?.remove();
  root = null;
});

describe('useLatest', () => {
  it('lets a listener added at mount read the value of every later render', async () => {
    const seen: string[] = [];
    let fire: () => void = () => undefined;
    const refs = new Set<object>();
    function Probe({ word }: { word: string }) {
      const latest = useLatest(word);
      refs.add(latest);
      useEffect(() => {
        fire = () => seen.push(latest.current);
      }, []);
      return null;
    }
    root = document.createElement('div');
    document.body.append(root);
    for (const word of ['first', 'second', 'third']) {
      await act(async () => render(<Probe word={word} />, root!));
      fire();
    }
    expect(seen).toEqual(['first', 'second', 'third']);
    expect(refs.size).toBe(1);
  });
});
