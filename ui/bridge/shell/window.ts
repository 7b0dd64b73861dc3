// Requests to the main window. The shell's access table decides which of
// them the page may make; a refused one rejects with the shell's message.
import { invoke } from '../invoke';

const call = (op: string): Promise<void> => invoke<void>(`shell:window.${op}`).then(() => undefined);

export const startWindowMove = (): Promise<void> => call('start_dragging');
export const toggleMaximize = (): Promise<void> => call('toggle_maximize');
