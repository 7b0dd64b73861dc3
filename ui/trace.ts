// Start-up marks for the shell's NOLT_TRACE=1 timeline and its NOLT_BENCH=1
// start-up figure. The shell offers the "noltTrace" message handler in those
// modes only; otherwise this sends nothing.

export type PagePhase = 'page script started' | 'chrome rendered' | 'chrome frame' | 'page load event';

interface TraceChannel {
  postMessage(message: { phase: PagePhase; at: number }): unknown;
}

function traceChannel(): TraceChannel | undefined {
  if (typeof window === 'undefined') return undefined;
  const handlers = (window as unknown as { webkit?: { messageHandlers?: { noltTrace?: TraceChannel } } }).webkit?.messageHandlers;
  return handlers?.noltTrace;
}

/** Reports a phase with its wall-clock time, which the shell puts on its own timeline. */
export function traceMark(phase: PagePhase): void {
  const channel = traceChannel();
  if (channel === undefined) return;
  try {
    void channel.postMessage({ phase, at: performance.timeOrigin + performance.now() });
  } catch {
    // A timeline with a gap is still a timeline.
  }
}
