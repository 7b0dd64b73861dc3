// Start-up reports from the page to the shell, as "page:" calls.
//
// Marks for the shell's NOLT_TRACE=1 timeline are sent only when the shell
// keeps one (NOLT_TRACE=1, NOLT_BENCH=1), which it says as `tracing` on its
// host; otherwise they send nothing. The report that the interface's first
// frame is on screen is always sent inside the window: the window puts it on
// its timeline as "chrome frame" and marks the frame it draws next as the
// one that shows the interface.
import { shellHost } from './invoke';

export type PagePhase = 'page script started' | 'chrome rendered' | 'page load event';

function report(name: 'trace' | 'interface_shown', message: { phase?: PagePhase }): void {
  const host = shellHost();
  if (host === undefined || (name === 'trace' && host.tracing !== true)) return;
  // Nothing the user sees waits on a report.
  host.invoke(`page:${name}`, { ...message, at: performance.timeOrigin + performance.now() }).catch(() => undefined);
}

/** Reports a phase with its wall-clock time, which the shell puts on its own timeline. */
export function traceMark(phase: PagePhase): void {
  report('trace', { phase });
}

/** Tells the shell that the frame showing the interface has been drawn. */
export function reportInterfaceShown(): void {
  report('interface_shown', {});
}
