import { DRAG_REGION_ATTR } from '../bridge/shell';
import type { BrowserStatus, ResolveHit } from '../bridge/types';
import { statusLine } from '../omnibox/display';
import type { FooterFigures } from './footer';
import { chromeDoubleClick, chromePointerDown } from './windowDrag';

export function StatusFooter({ hit, figures, status }: { hit: ResolveHit | null; figures: FooterFigures; status: BrowserStatus | null }) {
  const dragRegion = { [DRAG_REGION_ATTR]: '' };
  return (
    <footer
      {...dragRegion}
      class="titlebar-drag legible mono flex h-[var(--status-h)] shrink-0 items-center gap-3 border-t border-border bg-background px-3 text-[0.6rem] uppercase tracking-[0.05em] text-dim"
      onPointerDown={(e) => chromePointerDown(e)}
      onDblClick={(e) => chromeDoubleClick(e)}
    >
      <span class="min-w-0 flex-1 truncate" data-status-line>
        {statusLine(hit)}
      </span>
      <span class="flex shrink-0 items-center gap-3" data-footer-figures>
        <span>phase {figures.phase ?? '1'}</span>
        {figures.peers !== null && <span>{figures.peers} peers</span>}
        {figures.computes !== null && <span>{figures.computes} computes</span>}
        <span class="text-muted">vorn://</span>
        {status !== null && <span>v{status.version}</span>}
      </span>
    </footer>
  );
}
