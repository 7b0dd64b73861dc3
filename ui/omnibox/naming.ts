// Naming the realm a tab shows, and saying in words what a label opens.
// Which answer wins for a label is never worked out here: the dialog asks
// the backend's `navigate` and reads the hit it gives.

import type { ResolveHit } from '../bridge/types';
import type { TabState } from '../chrome/tabState';

export interface RealmName {
  /** The label the dialog starts with. */
  label: string;
  /** What the new name points at. */
  origin: string;
}

/** The realm part of a vorn address: "vorn://garage.vorn/?q=x" gives "vorn://garage.vorn/". */
function realmAddress(address: string): string | null {
  if (!address.startsWith('vorn://')) return null;
  const host = /^[^/?#]*/.exec(address.slice(7))![0];
  return host.length > 0 ? `vorn://${host}/` : null;
}

/**
 * The name a tab's realm would get, or null when the tab shows no realm
 * (a built-in page, a web address, nothing found, an error). A local name
 * named again points where the first one does.
 */
export function realmToName(tab: Pick<TabState, 'hit' | 'displayUrl'>): RealmName | null {
  const hit = tab.hit;
  if (hit === null) return null;
  switch (hit.kind) {
    case 'local':
      return { label: hit.label, origin: hit.origin };
    case 'nolt':
    case 'term':
    case 'gateway':
      return { label: hit.label, origin: realmAddress(tab.displayUrl) ?? `vorn://${hit.label}.vorn/` };
    default:
      return null;
  }
}

/** What a hit is, in words: "the built-in help page", "the compute garage", … */
export function hitSummary(hit: ResolveHit): string {
  switch (hit.kind) {
    case 'builtin':
      return `the built-in ${hit.page} page`;
    case 'local':
      return `your name ${hit.label} (${hit.origin || 'no origin'})`;
    case 'nolt':
      return `the compute ${hit.name}`;
    case 'term':
      return `the registry term ${hit.label}`;
    case 'term_unregistered':
      return `the unregistered term ${hit.label}`;
    case 'gateway':
      return `${hit.label} through the gateway`;
    case 'legacy':
      return 'a web address';
    case 'not_found':
      return 'nothing yet';
    case 'error':
      return `no address (${hit.message})`;
  }
}

/** Before saving: what the label opens as things stand. */
export function opensNow(label: string, hit: ResolveHit): string {
  return `Typing ${label} opens ${hitSummary(hit)} now.`;
}

/** After saving: whether typing the label reaches the new name or something that answers first. */
export function winnerAfterSave(label: string, hit: ResolveHit): string {
  if (hit.kind === 'local') return `Typing ${label} opens your name.`;
  return `Typing ${label} still opens ${hitSummary(hit)}, which answers before your name.`;
}
