// Requests to the shell about the realm content views: one native web view
// per content tab, drawn under the interface where it leaves the page area
// transparent. Every op answers null or rejects with the shell's error text.
// Outside the NOLT window every op rejects at once (see ../invoke).
import { invoke } from '../invoke';

/** How `content.open` loads its URL: a new entry, a move through the tab's entries, or a reload. */
export type ContentOpenMode = 'push' | 'traverse' | 'reload' | 'reload_bypass';

export interface ContentOpenArgs {
  tab: string;
  label: string;
  /** The realm's base URL; `url` lies under it. */
  base: string;
  gateway: string | null;
  url: string;
  mode: ContentOpenMode;
}

/** The page area in CSS px of the interface view. */
export interface PageArea {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Where an open interface overlay is drawn, and the radius of its corners, in CSS px. */
export interface OverlayArea extends PageArea {
  radius: number;
}

const call = (op: string, args: object): Promise<unknown> => invoke<unknown>(`shell:content.${op}`, args as Record<string, unknown>);

export const contentOps = {
  /** Makes sure the tab has a view in the label's session and loads `url` there. */
  open: (args: ContentOpenArgs) => call('open', args),
  /** Which tab's view is visible; null: none. */
  show: (tab: string | null) => call('show', { tab }),
  place: (area: PageArea) => call('place', area),
  /**
   * Whether an interface overlay is open, and where the open ones are drawn:
   * the shell draws the interface there over the content. A modal one takes
   * all input; otherwise the interface takes only the input inside `rects`.
   */
  overlay: (open: boolean, rects: readonly OverlayArea[] = [], modal = true) =>
    call('overlay', open ? { open, rects, modal } : { open, rects }),
  stop: (tab: string) => call('stop', { tab }),
  /** Destroys the tab's view, which ends its web process. */
  close: (tab: string) => call('close', { tab }),
  focus: (tab: string) => call('focus', { tab }),
  /** Destroys a hidden tab's view (its web process ends) and keeps its history for the next `open`. */
  discard: (tab: string) => call('discard', { tab }),
  /** Sets the zoom of the tab's realm (30 to 300 %): every view of that realm follows, and the level is kept for it. */
  zoom: (tab: string, percent: number) => call('zoom', { tab, percent }),
  /** Clears one realm's stored data, or every realm's when `label` is null. */
  clearData: (label: string | null) => call('clear_data', { label }),
  /** The labels of the realms that have stored data. */
  realmsWithData: async (): Promise<string[]> => {
    const list = await call('realms_with_data', {});
    return Array.isArray(list) ? list.filter((l): l is string => typeof l === 'string') : [];
  },
};
