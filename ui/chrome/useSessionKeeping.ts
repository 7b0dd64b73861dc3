// The window's tabs kept across runs and the tabs closed lately. At mount it
// asks for the kept tabs (after the first frame, which shows one home tab)
// and puts them in place; from then on every change of the tabs is written,
// bursts coalesced (see sessionWriter). What must come after the kept tabs (launch links, early
// keys) waits for them through `afterRestore`.
import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import { loadSession, saveSession } from '../bridge/session';
import { onWindowClosing } from '../bridge/shell/window';
import type { Current, Update } from '../hooks/useCurrentState';
import { noteClosed, reopenClosed } from '../state/closedTabs';
import type { ClosedTab } from '../state/closedTabs';
import { createStartGate, sessionOf, tabsFromSession, withRestored } from '../state/session';
import { createSessionWriter } from '../state/sessionWriter';
import type { SessionWriter } from '../state/sessionWriter';
import { nextTabId } from '../state/tabs';
import type { TabsState } from '../state/tabs';
import type { TabState } from '../state/tabState';

/** At most one write this often: a lone change at once, a burst's later changes together. */
export const SESSION_WRITE_DELAY_MS = 300;

export interface SessionKeeping {
  afterRestore: (task: () => void) => void;
  noteClosed: (tab: TabState, index: number) => void;
  /** Reopens the newest closed tab; false when there is none (or no room). */
  reopen: () => boolean;
}

export function damagedNotice(keptAside: string): string {
  return `The tabs of the last session could not be read, so NOLT started with a home tab. The file was kept as ${keptAside}.`;
}

/** `state` is what this render shows; `current` the tabs of the moment, ahead of rendering. */
export function useSessionKeeping(
  state: TabsState,
  current: Current<TabsState>,
  commit: (update: Update<TabsState>) => void,
  setNotice: (text: string) => void,
): SessionKeeping {
  const gate = useRef(createStartGate());
  const closed = useRef<ClosedTab[]>([]);
  const writer = useRef<SessionWriter | null>(null);

  const keeping = useRef<SessionKeeping>({
    afterRestore: (task) => gate.current.run(task),
    noteClosed: (tab, index) => {
      closed.current = noteClosed(closed.current, tab, index);
    },
    reopen: () => {
      const next = reopenClosed(current.current, closed.current, nextTabId());
      if (next === null) return false;
      closed.current = next.stack;
      commit(() => next.state);
      return true;
    },
  });

  useEffect(() => {
    let alive = true;
    const startId = current.current.tabs[0]!.id;
    void loadSession().then((load) => {
      if (!alive) return;
      const restored = load?.restore ? tabsFromSession(load.session, () => nextTabId()) : null;
      if (restored !== null) commit((now) => withRestored(restored, now, startId));
      if (load?.keptAside) setNotice(damagedNotice(load.keptAside));
      // Outside the window (or when the kept tabs could not be asked for) nothing is written.
      if (load !== null) {
        // What came back is on disk already, and a window as it starts is
        // worth no write: the first change is written, and at once.
        writer.current = createSessionWriter(
          {
            save: saveSession,
            delayMs: SESSION_WRITE_DELAY_MS,
            setTimer: (run, ms) => setTimeout(run, ms),
            clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
          },
          JSON.stringify(sessionOf(current.current)),
        );
      }
      gate.current.open();
    });
    // The shell holds a closing window until what waits is written; a page
    // going away by itself (a reload) sends it on its way at least.
    const flush = () => writer.current?.flush() ?? Promise.resolve();
    const stopWaitingForClose = onWindowClosing(flush);
    const sendAway = () => void flush();
    window.addEventListener('pagehide', sendAway);
    return () => {
      alive = false;
      stopWaitingForClose();
      window.removeEventListener('pagehide', sendAway);
    };
  }, []);

  // At commit, not after the next paint, so that a change made just before
  // the window closes is already on its way to disk.
  useLayoutEffect(() => {
    writer.current?.note(JSON.stringify(sessionOf(state)));
  }, [state]);

  return keeping.current;
}
