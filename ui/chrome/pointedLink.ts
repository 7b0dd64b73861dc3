// The link under the pointer in a tab's content view, which the footer
// names in place of the status line. It is kept apart from the chrome's
// state: the pointer enters and leaves links all the time, and only the
// footer's line has to follow.
import { useEffect, useState } from 'preact/hooks';

export interface PointedLink {
  readonly tab: string;
  readonly link: string;
}

export interface PointedLinkStore {
  get(): PointedLink | null;
  /** The pointer is over a link of `tab`'s page; an empty `link`: it left the link. */
  point(tab: string, link: string): void;
  /** `tab`'s page changed: its link, if it is the one pointed, is forgotten. */
  forget(tab: string): void;
  subscribe(listener: () => void): () => void;
}

export function pointedLinkStore(): PointedLinkStore {
  let value: PointedLink | null = null;
  const listeners = new Set<() => void>();
  const change = (next: PointedLink | null) => {
    if (next?.tab === value?.tab && next?.link === value?.link) return;
    value = next;
    listeners.forEach((listener) => listener());
  };
  return {
    get: () => value,
    point: (tab, link) => change(link === '' ? null : { tab, link }),
    forget: (tab) => change(value?.tab === tab ? null : value),
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The link pointed in `tab`, while `shown` (the tab shows its content); else null. */
export function usePointedLink(store: PointedLinkStore, tab: string, shown: boolean): string | null {
  const [pointed, setPointed] = useState(store.get());
  useEffect(() => {
    setPointed(store.get());
    return store.subscribe(() => setPointed(store.get()));
  }, [store]);
  return shown && pointed?.tab === tab ? pointed.link : null;
}
