import type { ResolveHit } from '../bridge/types';

/** One tab. It holds no page content: the page is drawn from `hit` every time. */
export interface TabState {
  id: string;
  title: string;
  /** What the address field shows while this tab is active. */
  displayUrl: string;
  /** The input of the last completed navigation. */
  input: string;
  hit: ResolveHit | null;
  loading: boolean;
  /** Inputs as submitted, oldest first; moving through history resolves them again. */
  history: string[];
  historyIndex: number;
}

export const MAX_TABS = 32;
