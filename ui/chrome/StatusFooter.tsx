import type { BrowserStatus, ResolveHit } from '../bridge/types';
import { statusLine } from '../omnibox/display';
import type { FooterFigures } from '../state/footerFigures';
import { DRAG_HANDLE } from './windowDrag';

export interface StatusFooterProps {
  hit: ResolveHit | null;
  figures: FooterFigures;
  status: BrowserStatus | null;
  /** Where the link under the pointer leads: shown, as written, in place of the status line. */
  pointedLink?: string | null;
}

export function StatusFooter({ hit, figures, status, pointedLink = null }: StatusFooterProps) {
  return (
    <footer
      {...DRAG_HANDLE}
      class="titlebar-drag legible mono flex h-[var(--status-h)] shrink-0 items-center gap-3 border-t border-border bg-background px-3 text-[0.6rem] uppercase tracking-[0.05em] text-dim"
    >
      {pointedLink !== null && (
        <span class="min-w-0 flex-1 truncate normal-case tracking-normal text-foreground" data-pointed-link>
          {pointedLink}
        </span>
      )}
      <span class="min-w-0 flex-1 truncate" data-status-line hidden={pointedLink !== null}>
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
