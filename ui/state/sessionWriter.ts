// Writes the kept tabs as they change, coalescing bursts: a change waits
// `delayMs` for those that follow it, then the newest text is sent; one
// save is in flight at a time (the backend runs saves on worker threads,
// so two at once could land in either order), and a text equal to the last
// one sent is not sent again. `flush` sends at once what waits (the window
// is going away).

export interface SessionWriterDeps {
  save: (text: string) => Promise<unknown>;
  delayMs: number;
  setTimer: (run: () => void, ms: number) => unknown;
  clearTimer: (handle: unknown) => void;
}

export interface SessionWriter {
  note: (text: string) => void;
  flush: () => void;
}

export function createSessionWriter(deps: SessionWriterDeps, initial: string | null = null): SessionWriter {
  let sent = initial;
  let waiting: string | null = null;
  let timer: unknown = null;
  let inFlight = false;

  const schedule = () => {
    if (timer === null && !inFlight && waiting !== null) timer = deps.setTimer(flush, deps.delayMs);
  };

  function flush(): void {
    if (timer !== null) deps.clearTimer(timer);
    timer = null;
    if (inFlight || waiting === null) return;
    const text = waiting;
    waiting = null;
    sent = text;
    inFlight = true;
    deps
      .save(text)
      .catch((error: unknown) => console.warn('[NOLT] the tabs could not be kept:', error))
      .finally(() => {
        inFlight = false;
        schedule();
      });
  }

  return {
    note(text) {
      waiting = text === sent ? null : text;
      if (waiting === null && timer !== null) {
        deps.clearTimer(timer);
        timer = null;
      }
      schedule();
    },
    flush,
  };
}
