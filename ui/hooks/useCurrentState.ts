import { useRef, useState } from 'preact/hooks';

/** A new value, or how to make it from the current one. */
export type Update<T> = T | ((current: T) => T);

export interface Current<T> {
  readonly current: T;
}

/**
 * State and its current value in one place. `set` applies at once to
 * `now.current`, ahead of the render it asks for, so two changes made by one
 * event compose (the second is computed from the first), and a handler that
 * outlives its render (a timer, a reply, a listener added at mount) reads
 * the value of the moment rather than the one its render saw. The value
 * returned is what this render shows. Setting the value it already holds
 * renders nothing. `set` and `now` are the same objects every render.
 * T must not itself be a function: a function passed to `set` is an update.
 */
export function useCurrentState<T>(initial: T | (() => T)): [T, (update: Update<T>) => void, Current<T>] {
  const [value, setValue] = useState(initial);
  const now = useRef(value);
  const set = useRef((update: Update<T>) => {
    const next = typeof update === 'function' ? (update as (current: T) => T)(now.current) : update;
    if (Object.is(next, now.current)) return;
    now.current = next;
    setValue(() => next);
  });
  return [value, set.current, now];
}

/**
 * The reducer form of `useCurrentState`: each action is applied to the
 * current state at once. The reducer is the first render's (a module
 * function, not one made while rendering).
 */
export function useCurrentReducer<S, A>(reducer: (state: S, action: A) => S, initial: () => S): [S, (action: A) => void, Current<S>] {
  const [state, set, now] = useCurrentState(initial);
  const dispatch = useRef((action: A) => set((current) => reducer(current, action)));
  return [state, dispatch.current, now];
}
