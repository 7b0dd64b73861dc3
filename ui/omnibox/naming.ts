// Naming the realm a tab shows, and saying in words what a label opens.
// Which labels can ever open a name is the resolver's rule (`nameReach`);
// which answer wins for a label today, with the registry as it is, is never
// worked out here: the dialog asks the backend's `navigate` for the hit.

import { asciiLower, trim } from '../bridge/termText';
import { from_label, nameReach } from '../bridge/resolver';
import type { NameEntry, ResolveHit } from '../bridge/types';
import type { TabState } from '../state/tabState';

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

/** The label as the name map keeps it: trimmed, ASCII letters lower-cased. */
export function storedLabel(label: string): string {
  return asciiLower(trim(label));
}

const MAX_LABEL = 63;

// Why a label is no realm name, first rule broken first.
const NOT_A_NAME: readonly [(label: string) => boolean, string][] = [
  [(l) => l.includes('.'), 'a realm name is one word, without dots'],
  [(l) => [...l].length > MAX_LABEL, `a realm name has at most ${MAX_LABEL} characters`],
  [(l) => /[^a-z0-9-]/.test(l), 'a realm name uses only the letters a–z, digits and “-”'],
  [(l) => l.startsWith('-') || l.endsWith('-'), 'a realm name starts and ends with a letter or a digit'],
];

/**
 * Why saving `label` would make a name that typing can never open, or null
 * when it can (and for an empty label, which has nothing to say yet).
 */
export function labelRefusal(label: string): string | null {
  const stored = storedLabel(label);
  if (stored.length === 0) return null;
  switch (nameReach(stored)) {
    case 'name':
      return null;
    case 'builtin_page':
      return `“${stored}” always opens the built-in ${from_label(stored)} page, so a name of yours would never answer to it.`;
    case 'builtin_term':
      return `“${stored}” always opens the built-in registry search, so a name of yours would never answer to it.`;
    case 'not_a_name': {
      const why = NOT_A_NAME.find(([breaks]) => breaks(stored))?.[1] ?? 'it is no realm name';
      return `“${stored}” can never be opened by typing it: ${why}.`;
    }
  }
}

/** What saving `label` for `origin` does to the name already there, if any. */
export type Overwrite = { kind: 'new' } | { kind: 'same' } | { kind: 'replace'; was: string };

export function overwriteOf(label: string, origin: string, names: readonly NameEntry[]): Overwrite {
  const stored = storedLabel(label);
  const entry = names.find((e) => e.label === stored);
  if (entry === undefined) return { kind: 'new' };
  return entry.origin === trim(origin) ? { kind: 'same' } : { kind: 'replace', was: entry.origin };
}

/** Said before saving over an existing name. */
export function overwriteNotice(label: string, overwrite: Overwrite): string | null {
  const stored = storedLabel(label);
  switch (overwrite.kind) {
    case 'new':
      return null;
    case 'same':
      return `“${stored}” already points here.`;
    case 'replace':
      return `“${stored}” points to ${overwrite.was || 'no origin'} now; saving replaces it.`;
  }
}
