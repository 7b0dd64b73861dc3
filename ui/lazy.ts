import { h } from 'preact';
import type { ComponentType, FunctionComponent } from 'preact';
import { useEffect, useState } from 'preact/hooks';

// Code that the home tab's first paint does not need is fetched on demand:
// a page the first time it is shown, the wallet after the first paint.

/** A module fetched at most once; a failed fetch is forgotten, so the next `load` tries again. */
export interface LazyModule<T> {
  /** The module once it has arrived, else undefined. */
  readonly value: T | undefined;
  load(): Promise<T>;
}

export function lazyModule<T>(importer: () => Promise<T>): LazyModule<T> {
  let value: T | undefined;
  let pending: Promise<T> | null = null;
  return {
    get value() {
      return value;
    },
    load() {
      if (value !== undefined) return Promise.resolve(value);
      pending ??= importer().then(
        (module) => {
          value = module;
          return module;
        },
        (failure: unknown) => {
          pending = null;
          throw failure;
        },
      );
      return pending;
    },
  };
}

/** A page component whose code is fetched when first shown, or earlier by `preload`. */
export type LazyPage<P> = FunctionComponent<P> & { preload(): Promise<void> };

/**
 * A component whose code arrives the first time it is shown. Until then it
 * draws nothing; a failed fetch leaves it empty and the next showing retries.
 * Once the code is there, it draws at once.
 */
export function lazyPage<P extends object>(importer: () => Promise<ComponentType<P>>): LazyPage<P> {
  const code = lazyModule(importer);
  const LazyPage = function LazyPage(props: P) {
    const [Page, setPage] = useState<ComponentType<P> | undefined>(() => code.value);
    useEffect(() => {
      if (Page !== undefined) return;
      let alive = true;
      code.load().then(
        (loaded) => alive && setPage(() => loaded),
        () => undefined,
      );
      return () => {
        alive = false;
      };
    }, []);
    return Page === undefined ? null : h(Page, props);
  };
  return Object.assign(LazyPage, { preload: () => code.load().then(() => undefined) });
}

/**
 * Runs `task` once the document has loaded and the browser has a quiet
 * moment, so that it never competes with the first paint. Returns a
 * function that cancels it.
 */
export function afterFirstPaint(task: () => void): () => void {
  let cancelled = false;
  const run = () => {
    if (cancelled) return;
    const idle = (globalThis as { requestIdleCallback?: (callback: () => void) => unknown }).requestIdleCallback;
    if (typeof idle === 'function') idle(() => !cancelled && task());
    else setTimeout(() => !cancelled && task(), 0);
  };
  const onLoad = () => requestAnimationFrame(() => setTimeout(run, 0));
  if (document.readyState === 'complete') onLoad();
  else window.addEventListener('load', onLoad, { once: true });
  return () => {
    cancelled = true;
    window.removeEventListener('load', onLoad);
  };
}
