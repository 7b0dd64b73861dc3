import './pages.css';
import type { ResolveHit } from '../bridge/types';
import type { FooterFigures } from '../chrome/footer';
import type { TabState } from '../chrome/tabState';
import { ComputePage } from './ComputePage';
import { HomePage } from './HomePage';
import { HelpPage, RegistryPage, SettingsPage, SitePage, StatusPage } from './lazyPages';
import { NoticePage } from './NoticePage';
import { pageFor } from './pageChoice';
import { GatewayView, LegacyView, LocalView } from './ShortViews';
import { TermNotRegisteredPage } from './TermNotRegisteredPage';
import { TermPage } from './TermPage';

/**
 * Draws the page of the active tab from its resolve hit.
 *
 * Props:
 * - `hit`: the hit to draw; null while a fresh tab has not resolved yet.
 * - `tab`: the tab being shown (its input, displayUrl, loading flag, history).
 * - `onNavigate(input)`: navigates this tab as if `input` had been submitted
 *   in the address field (new history entry). Links and buttons on pages use it.
 * - `figures`: phase, peer and compute counts the app root keeps for its
 *   footer; the status page shows them.
 *
 * The page area around it scrolls; the view itself should just flow.
 */
export interface ResultViewProps {
  hit: ResolveHit | null;
  tab: TabState;
  onNavigate: (input: string) => void;
  figures?: FooterFigures | null;
}

// Each navigation answers with a fresh hit object, so its identity tells a
// new visit from a re-render: pages that fetch on display are rebuilt per visit.
const visits = new WeakMap<object, number>();
let visitCounter = 0;
function visitOf(hit: ResolveHit | null): number {
  if (typeof hit !== 'object' || hit === null) return 0;
  let n = visits.get(hit);
  if (n === undefined) {
    n = ++visitCounter;
    visits.set(hit, n);
  }
  return n;
}

export function ResultView({ hit, tab, onNavigate, figures = null }: ResultViewProps) {
  const page = pageFor(hit);
  const visit = `${tab.id}:${visitOf(hit)}`;
  switch (page) {
    case 'site':
      return <SitePage key={visit} />;
    case 'registry':
      return <RegistryPage key={visit} onNavigate={onNavigate} />;
    case 'status':
      return <StatusPage key={visit} figures={figures} />;
    case 'help':
      return <HelpPage key={visit} onNavigate={onNavigate} />;
    case 'settings':
      return <SettingsPage key={visit} />;
    case 'builtin-error':
      return <NoticePage key={visit} message="Something went wrong." onNavigate={onNavigate} />;
    case 'local':
      return hit?.kind === 'local' ? <LocalView key={visit} label={hit.label} onNavigate={onNavigate} /> : null;
    case 'compute':
      return hit?.kind === 'nolt' ? <ComputePage key={visit} hit={hit} onNavigate={onNavigate} /> : null;
    case 'term':
      // Kept mounted across term hits of a tab: the search shows its last
      // matches while the next snapshot loads.
      return hit?.kind === 'term' ? <TermPage key={`${tab.id}:term`} hit={hit} onNavigate={onNavigate} /> : null;
    case 'term-unregistered':
      return hit?.kind === 'term_unregistered' ? (
        <TermNotRegisteredPage key={visit} label={hit.label} query={hit.query} message={hit.message} onNavigate={onNavigate} />
      ) : null;
    case 'gateway':
      return hit?.kind === 'gateway' ? <GatewayView key={visit} label={hit.label} /> : null;
    case 'legacy':
      return <LegacyView key={visit} onNavigate={onNavigate} />;
    case 'not-found':
      return hit?.kind === 'not_found' ? (
        <NoticePage key={visit} title="Compute not found" message={hit.message} label={hit.label} onNavigate={onNavigate} />
      ) : null;
    case 'error':
      return hit?.kind === 'error' ? (
        <NoticePage key={visit} title="Invalid address" message={hit.message} onNavigate={onNavigate} />
      ) : null;
    default:
      return <HomePage key={visit} onNavigate={onNavigate} />;
  }
}
