import type { ResolveHit } from '../bridge/types';
import type { TabState } from '../chrome/tabState';

/**
 * Draws the page of the active tab from its resolve hit.
 *
 * Props (kept stable for the app root, which is the only caller):
 * - `hit`: the hit to draw; null while a fresh tab has not resolved yet.
 * - `tab`: the tab being shown (its input, displayUrl, loading flag, history).
 * - `onNavigate(input)`: navigates this tab as if `input` had been submitted
 *   in the address field (new history entry). Links and buttons on pages use it.
 *
 * The page area around it scrolls; the view itself should just flow.
 */
export interface ResultViewProps {
  hit: ResolveHit | null;
  tab: TabState;
  onNavigate: (input: string) => void;
}

export function ResultView({ hit, tab, onNavigate }: ResultViewProps) {
  if (hit === null) {
    return (
      <div class="p-8 mono text-xs text-dim" data-page="none">
        {tab.loading ? '…' : 'idle'}
      </div>
    );
  }
  return (
    <section class="mx-auto max-w-2xl p-8" data-page={hit.kind}>
      <p class="mono text-[0.65rem] uppercase tracking-widest text-dim">{hit.kind}</p>
      <h1 class="mt-2 text-2xl font-thin">{placeholderTitle(hit)}</h1>
      {'message' in hit && <p class="mt-3 text-sm text-muted">{hit.message}</p>}
      <div class="mt-6 flex flex-wrap gap-2">
        {['home', 'registry', 'status', 'help', 'settings'].map((page) => (
          <button type="button" class="btn" key={page} onClick={() => onNavigate(page)}>
            {page}
          </button>
        ))}
      </div>
    </section>
  );
}

function placeholderTitle(hit: ResolveHit): string {
  switch (hit.kind) {
    case 'builtin':
      return hit.page;
    case 'legacy':
      return hit.url;
    case 'error':
      return 'Error';
    default:
      return hit.label;
  }
}
