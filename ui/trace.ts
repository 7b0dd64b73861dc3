// Start-up reports from the page to the shell.
//
// Marks for the shell's NOLT_TRACE=1 timeline go to the "noltTrace" message
// handler, which the shell offers in that mode (and NOLT_BENCH=1) only;
// otherwise they send nothing. The one report the shell acts on, that the
// interface's first frame is on screen, goes to "noltInterfaceShown", which
// is always there: the window adds its own buttons after that frame, and
// puts the report on its timeline as "chrome frame".

export type PagePhase = 'page script started' | 'chrome rendered' | 'page load event';

type Handler = 'noltTrace' | 'noltInterfaceShown';

interface ReportChannel {
  postMessage(message: { phase?: PagePhase; at: number }): unknown;
}

function channel(name: Handler): ReportChannel | undefined {
  if (typeof window === 'undefined') return undefined;
  const handlers = (window as unknown as { webkit?: { messageHandlers?: Record<string, ReportChannel | undefined> } }).webkit
    ?.messageHandlers;
  return handlers?.[name];
}

function report(name: Handler, message: { phase?: PagePhase }): void {
  const target = channel(name);
  if (target === undefined) return;
  try {
    void target.postMessage({ ...message, at: performance.timeOrigin + performance.now() });
  } catch {
    // Nothing the user sees waits on a report: without this one the window
    // buttons come by the shell's fallback.
  }
}

/** Reports a phase with its wall-clock time, which the shell puts on its own timeline. */
export function traceMark(phase: PagePhase): void {
  report('noltTrace', { phase });
}

/** Tells the shell that the frame showing the interface has been drawn. */
export function reportInterfaceShown(): void {
  report('noltInterfaceShown', {});
}
