import type { ResolveHit } from '../bridge/types';
import type { ContentState, HistoryEntry } from '../content/history';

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
  /**
   * Inputs as submitted, oldest first, and realm content pages; moving onto
   * an input resolves it again, onto a content page loads its URL again.
   */
  history: HistoryEntry[];
  historyIndex: number;
  /** The tab's realm content view, once it has one (inside the NOLT window only). */
  content?: ContentState | null;
  /** Kept from before (a restart, a closed tab): nothing is loaded until the tab is active. */
  dormant?: boolean;
}

export const MAX_TABS = 32;
