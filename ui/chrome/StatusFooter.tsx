import type { BrowserStatus, ResolveHit } from '../bridge/types';
import { statusLine } from '../omnibox/display';
import type { FooterFigures } from '../state/footerFigures';
import { usePointedLink, type PointedLinkStore } from './pointedLink';
import { DRAG_HANDLE } from './windowDrag';

/** Where the link under the pointer in a tab's content leads. */
export interface FooterPointing {
  store: PointedLinkStore;
  tab: string;
  /** Whether the tab shows its content (a result page has no pointed link). */
  shown: boolean;
}

export interface StatusFooterProps {
  hit: ResolveHit | null;
  figures: FooterFigures;
  status: BrowserStatus | null;
  pointing?: FooterPointing;
}

export function StatusFooter({ hit, figures, status, pointing }: StatusFooterProps) {
  return (
    <footer
      {...DRAG_HANDLE}
      class="titlebar-drag legible mono flex h-[var(--status-h)] shrink-0 items-center gap-3 border-t border-border bg-background px-3 text-[0.6rem] uppercase tracking-[0.05em] text-dim"
    >
      {pointing === undefined ? <StatusLine hit={hit} pointedLink={null} /> : <PointedOrStatusLine hit={hit} pointing={pointing} />}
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

// The only part that follows the pointer, so a link entered redraws this line alone.
function PointedOrStatusLine({ hit, pointing }: { hit: ResolveHit | null; pointing: FooterPointing }) {
  return <StatusLine hit={hit} pointedLink={usePointedLink(pointing.store, pointing.tab, pointing.shown)} />;
}

/** The status line, or in its place the pointed link as written. */
function StatusLine({ hit, pointedLink }: { hit: ResolveHit | null; pointedLink: string | null }) {
  return (
    <>
      {pointedLink !== null && (
        <span class="min-w-0 flex-1 truncate normal-case tracking-normal text-foreground" data-pointed-link>
          {pointedLink}
        </span>
      )}
      <span class="min-w-0 flex-1 truncate" data-status-line hidden={pointedLink !== null}>
        {statusLine(hit)}
      </span>
    </>
  );
}
