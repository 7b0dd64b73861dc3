// The backend's keeping of the window's tabs. Inside the NOLT window they go
// to ~/.vorn/browser/session.json; in a plain browser nothing is kept (no
// local storage either): every load answers no session and saves go nowhere.
import { hasShell, invoke } from './invoke';
import type { SettingsAnswer, SettingsReport } from './types';
import { SETTINGS_NEED_THE_APP } from './commands';

/** The answer of `load_session`. `session` is the document as it was saved, unchecked here. */
export interface SessionLoad {
  restore: boolean;
  session: unknown;
  /** Where a damaged session file was moved, or null. */
  keptAside: string | null;
  problem: string | null;
}

/** The kept tabs, or null outside the shell or when the command failed. */
export async function loadSession(): Promise<SessionLoad | null> {
  if (!hasShell()) return null;
  try {
    return await invoke<SessionLoad>('load_session');
  } catch (error) {
    console.warn('[NOLT] the kept tabs could not be read:', error);
    return null;
  }
}

/** Keeps `json` (a session document); rejects with the refusal. */
export function saveSession(json: string): Promise<unknown> {
  return invoke('save_session', { json });
}

/** Saves whether the tabs come back at start-up. */
export async function setRestoreTabs(restore: boolean): Promise<SettingsAnswer> {
  if (!hasShell()) return { ok: false, error: SETTINGS_NEED_THE_APP };
  try {
    return { ok: true, settings: await invoke<SettingsReport>('set_restore_tabs', { restore }) };
  } catch (error) {
    return { ok: false, error: typeof error === 'string' ? error : String((error as Error | null)?.message ?? error) };
  }
}
