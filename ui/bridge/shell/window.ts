// Requests to the main window. The shell's access table decides which of
// them the page may make; a refused one rejects with the shell's message.
import { invoke } from "../shell";

const call = (op: string): Promise<void> => invoke<void>(`shell:window.${op}`).then(() => undefined);

export const startWindowMove = (): Promise<void> => call("start_dragging");
export const toggleMaximize = (): Promise<void> => call("toggle_maximize");
export const minimizeWindow = (): Promise<void> => call("minimize");
export const closeWindow = (): Promise<void> => call("close");
export const setFocus = (): Promise<void> => call("set_focus");
export const innerSize = (): Promise<{ width: number; height: number }> =>
  invoke<{ width: number; height: number }>("shell:window.inner_size");
