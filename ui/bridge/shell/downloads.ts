// Requests to the shell about downloads that realm pages started (see
// src/shell/content_downloads.h). Each rejects with the shell's error text;
// outside the NOLT window every op rejects at once (see ../invoke).
import { invoke } from '../invoke';

const call = (op: string, id: string): Promise<unknown> => invoke<unknown>(`shell:content.download_${op}`, { id });

export interface SavedDownload {
  /** The file's name in the download folder, numbered when the suggested one was taken. */
  name: string;
  path: string;
}

export const downloadOps = {
  /** The user said Save: the download goes on, to the answered name. */
  save: async (id: string): Promise<SavedDownload> => {
    const saved = (await call('save', id)) as Partial<SavedDownload> | null;
    return { name: typeof saved?.name === 'string' ? saved.name : '', path: typeof saved?.path === 'string' ? saved.path : '' };
  },
  /** The user said Discard: nothing is written. */
  discard: (id: string) => call('discard', id),
  /** Stops a download being saved; what it wrote is removed. */
  cancel: (id: string) => call('cancel', id),
  /** Shows the folder of a saved download in the file manager. */
  reveal: (id: string) => call('reveal', id),
};
