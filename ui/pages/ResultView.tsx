import type { VNode } from 'preact';
import type { Navigate } from './navigation';
import './pages.css';
import type { ResolveHit } from '../bridge/types';
import type { FooterFigures } from '../state/footerFigures';
import type { TabState } from '../state/tabState';
import { ComputePage } from './ComputePage';
import { HomePage } from './HomePage';
import { HelpPage, RegistryPage, SettingsPage, SitePage, StatusPage } from './lazyPages';
import { NoticePage } from './NoticePage';
import { GatewayView, LegacyView, LocalView } from './ShortViews';
import { TermNotRegisteredPage } from './TermNotRegisteredPage';
import { TermPage } from './TermPage';

/**
 * Draws the page of the active tab from its resolve hit.
 *
 * Props:
 * - `hit`: the hit to draw; null while a fresh tab has not resolved yet.
 * - `tab`: the tab being shown (its input, displayUrl, loading flag, history).
 * - `onNavigate(input, place)`: navigates this tab as if `input` had been
 *   submitted in the address field (new history entry), or a new tab at
 *   `place` when given. Links and buttons on pages use it (see navigation.ts).
 * - `figures`: phase, peer and compute counts the app root keeps for its
 *   footer; the status page shows them.
 *
 * The page area around it scrolls; the view itself should just flow.
 */
export interface ResultViewProps {
  hit: ResolveHit | null;
  tab: TabState;
  onNavigate: Navigate;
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
  const visit = `${tab.id}:${visitOf(hit)}`;
  const home = <HomePage key={visit} onNavigate={onNavigate} />;
  if (hit === null) return home;
  switch (hit.kind) {
    case 'builtin':
      switch (hit.page) {
        case 'home':
          return home;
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
        case 'error':
          return <NoticePage key={visit} message="Something went wrong." onNavigate={onNavigate} />;
        default:
          return unknownToThisBuild(hit.page, home);
      }
    case 'local':
      return <LocalView key={visit} label={hit.label} onNavigate={onNavigate} />;
    case 'nolt':
      return <ComputePage key={visit} hit={hit} onNavigate={onNavigate} />;
    case 'term':
      // Kept mounted across term hits of a tab: the search shows its last
      // matches while the next snapshot loads.
      return <TermPage key={`${tab.id}:term`} hit={hit} onNavigate={onNavigate} />;
    case 'term_unregistered':
      return <TermNotRegisteredPage key={visit} label={hit.label} query={hit.query} message={hit.message} onNavigate={onNavigate} />;
    case 'gateway':
      return <GatewayView key={visit} label={hit.label} />;
    case 'legacy':
      return <LegacyView key={visit} onNavigate={onNavigate} />;
    case 'not_found':
      return <NoticePage key={visit} title="Compute not found" message={hit.message} label={hit.label} onNavigate={onNavigate} />;
    case 'error':
      return <NoticePage key={visit} title="Invalid address" message={hit.message} onNavigate={onNavigate} />;
    default:
      return unknownToThisBuild(hit, home);
  }
}

// Every kind and page this build knows has its case above, so `_unknown` is
// `never` here and a kind added to the types without a page fails to compile.
// A backend newer than this interface can still answer with one: it gets
// the home page.
function unknownToThisBuild(_unknown: never, home: VNode): VNode {
  return home;
}
