import { useRef } from 'preact/hooks';

/**
 * The value of the latest render, for handlers that outlive the render that
 * made them (listeners added once at mount, a drag that spans renders).
 * The same object every render; `current` is updated during rendering, so
 * it is never older than what is on screen.
 */
export function useLatest<T>(value: T): { readonly current: T } {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}
