// Requests to the main window. The shell's access table decides which of
// them the page may make; a refused one rejects with the shell's message.
import { invoke, shellHost } from '../invoke';

const call = (op: string): Promise<void> => invoke<void>(`shell:window.${op}`).then(() => undefined);

export const startWindowMove = (): Promise<void> => call('start_dragging');
export const toggleMaximize = (): Promise<void> => call('toggle_maximize');

/**
 * Runs `task` as the window closes: the shell keeps the window until every
 * such task has settled (or a moment has passed). Outside the window nothing
 * ever closes it this way.
 */
export function onWindowClosing(task: () => Promise<void>): () => void {
  return shellHost()?.on('window.closing', task) ?? (() => undefined);
}
