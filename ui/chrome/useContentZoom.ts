// The zoom of the active tab's realm content: the levels the shell reports
// ("content.zoom"), kept per realm label, and the next level asked for. A
// tab without content (a built-in page) has no zoom and keeps its size.
import { contentOps } from '../bridge/shell/content';
import { currentContent } from '../content/history';
import { sendOp } from '../content/useContentShell';
import { DEFAULT_ZOOM, zoomAfter } from '../content/zoom';
import type { ZoomMove } from '../content/zoom';
import type { Current } from '../hooks/useCurrentState';
import { useCurrentState } from '../hooks/useCurrentState';
import { activeTab } from '../state/tabs';
import type { TabsState } from '../state/tabs';
import type { TabState } from '../state/tabState';

export interface ContentZoom {
  /** The tab's zoom in per cent, or null when it shows no content. */
  levelOf: (tab: TabState) => number | null;
  /** The shell reported the level of realm `label`. */
  note: (label: string, percent: number) => void;
  /** Asks the shell for the next level of the active tab's realm. */
  zoom: (move: ZoomMove) => void;
}

export function useContentZoom(enabled: boolean, tabs: Current<TabsState>): ContentZoom {
  const [levels, setLevels, levelsNow] = useCurrentState<Readonly<Record<string, number>>>({});
  const levelOf = (tab: TabState) => {
    const entry = currentContent(tab);
    return entry !== null && tab.content ? (levels[entry.label] ?? DEFAULT_ZOOM) : null;
  };
  const note = (label: string, percent: number) => setLevels((l) => (l[label] === percent ? l : { ...l, [label]: percent }));
  const zoom = (move: ZoomMove) => {
    const tab = activeTab(tabs.current);
    const entry = currentContent(tab);
    if (!enabled || entry === null || !tab.content) return;
    sendOp(contentOps.zoom(tab.id, zoomAfter(levelsNow.current[entry.label] ?? DEFAULT_ZOOM, move)));
  };
  return { levelOf, note, zoom };
}
