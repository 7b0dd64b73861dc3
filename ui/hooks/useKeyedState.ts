import { useRef, useState } from 'preact/hooks';

/**
 * State that belongs to one visit of `key`: it holds what was last set until
 * the key changes, and then starts again from `initial` (coming back to an
 * earlier key is a new visit too). Derived while rendering rather than reset
 * by an effect, so a change made before the first effects run (a click or a
 * key press in the first frame) is kept.
 */
export function useKeyedState<T>(key: string, initial: () => T): [T, (value: T) => void] {
  const visit = useRef({ key, count: 0 });
  if (visit.current.key !== key) visit.current = { key, count: visit.current.count + 1 };
  const current = visit.current.count;
  const [held, setHeld] = useState<{ visit: number; value: T } | null>(null);
  const value = held !== null && held.visit === current ? held.value : initial();
  return [value, (next: T) => setHeld({ visit: current, value: next })];
}
