// Writes the kept tabs as they change, at most one write per `delayMs`: a
// change after a quiet spell goes out at once (so a lone change, say a tab
// closed just before the window, is on disk right away), and the changes
// that follow it within `delayMs` go out together, the newest, when that
// time is up. One save is in flight at a time (the backend runs saves on
// worker threads, so two at once could land in either order), and a text
// equal to the last one sent is not sent again. `flush` sends what waits
// without waiting out the time (the window is going away).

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
  let cooldown: unknown = null;
  let inFlight = false;

  const send = () => {
    if (waiting === null || inFlight || cooldown !== null) return;
    const text = waiting;
    waiting = null;
    sent = text;
    inFlight = true;
    cooldown = deps.setTimer(() => {
      cooldown = null;
      send();
    }, deps.delayMs);
    deps
      .save(text)
      .catch((error: unknown) => console.warn('[NOLT] the tabs could not be kept:', error))
      .finally(() => {
        inFlight = false;
        send();
      });
  };

  return {
    note(text) {
      waiting = text === sent ? null : text;
      send();
    },
    flush() {
      if (cooldown !== null) deps.clearTimer(cooldown);
      cooldown = null;
      send();
    },
  };
}
