// Writes the kept tabs as they change, at most one write per `delayMs`: a
// change after a quiet spell goes out at once (so a lone change, say a tab
// closed just before the window, is on disk right away), and the changes
// that follow it within `delayMs` go out together, the newest, when that
// time is up. One save is in flight at a time (the backend runs saves on
// worker threads, so two at once could land in either order), and a text
// equal to the last one sent is not sent again. `flush` is for a window
// going away: what waits goes out without waiting out the time, as does
// every later change, and it settles once all of it has been answered.

export interface SessionWriterDeps {
  save: (text: string) => Promise<unknown>;
  delayMs: number;
  setTimer: (run: () => void, ms: number) => unknown;
  clearTimer: (handle: unknown) => void;
}

export interface SessionWriter {
  note: (text: string) => void;
  /** Settles (never rejects) once nothing waits and no save is in flight. */
  flush: () => Promise<void>;
}

export function createSessionWriter(deps: SessionWriterDeps, initial: string | null = null): SessionWriter {
  let sent = initial;
  let waiting: string | null = null;
  let cooldown: unknown = null;
  let inFlight = false;
  let hurry = false;
  let settled: (() => void)[] = [];

  const settleIfIdle = () => {
    if (waiting !== null || inFlight) return;
    const done = settled;
    settled = [];
    for (const resolve of done) resolve();
  };

  const send = () => {
    if (waiting === null || inFlight || cooldown !== null) return;
    const text = waiting;
    waiting = null;
    sent = text;
    inFlight = true;
    if (!hurry) {
      cooldown = deps.setTimer(() => {
        cooldown = null;
        send();
      }, deps.delayMs);
    }
    deps
      .save(text)
      .catch((error: unknown) => console.warn('[NOLT] the tabs could not be kept:', error))
      .finally(() => {
        inFlight = false;
        send();
        settleIfIdle();
      });
  };

  return {
    note(text) {
      waiting = text === sent ? null : text;
      send();
      settleIfIdle();
    },
    flush() {
      hurry = true;
      if (cooldown !== null) deps.clearTimer(cooldown);
      cooldown = null;
      const done = new Promise<void>((resolve) => settled.push(resolve));
      send();
      settleIfIdle();
      return done;
    },
  };
}
