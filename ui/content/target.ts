// Which resolve hits show a realm's own content in the tab, and where that
// content lives. Everything else keeps the page the interface draws.
import type { ResolveHit } from '../bridge/types';

/** Where a realm's content comes from. */
export interface ContentTarget {
  label: string;
  /** Every URL of the realm lies under it; it ends with "/". */
  base: string;
  /** The gateway the realm is reached through ("<gateway><label>/" is the base), or null for a local origin. */
  gateway: string | null;
  /** What to load first. */
  url: string;
}

function isWebUrl(text: string): boolean {
  try {
    const url = new URL(text);
    return (url.protocol === 'http:' || url.protocol === 'https:') && url.host.length > 0;
  } catch {
    return false;
  }
}

/**
 * The content a hit shows, or null when the tab keeps its own page: a
 * gateway hit shows the content at its URL ("<gateway>/<label>/"), a local
 * name whose origin is a web address shows that origin. A local origin is
 * loaded at its base (with the trailing "/"), so the first URL lies under
 * the base even when the origin has a path.
 */
export function contentTarget(hit: ResolveHit | null): ContentTarget | null {
  if (hit === null) return null;
  if (hit.kind === 'gateway') {
    const tail = `/${hit.label}/`;
    if (hit.label.length === 0 || !hit.url.endsWith(tail) || !isWebUrl(hit.url)) return null;
    return { label: hit.label, base: hit.url, gateway: hit.url.slice(0, -(tail.length - 1)), url: hit.url };
  }
  if (hit.kind === 'local') {
    if (hit.label.length === 0 || !isWebUrl(hit.origin)) return null;
    const base = hit.origin.endsWith('/') ? hit.origin : `${hit.origin}/`;
    return { label: hit.label, base, gateway: null, url: base };
  }
  return null;
}

/** The hit whose page the tab shows while a target's content has not committed yet. */
export function hitOfTarget(target: Pick<ContentTarget, 'label' | 'base' | 'gateway'>): ResolveHit {
  if (target.gateway !== null) return { kind: 'gateway', label: target.label, url: target.base };
  return { kind: 'local', label: target.label, origin: target.base.slice(0, -1) };
}

/** The target of another realm on the same gateway, or null when there is no gateway to reach it through. */
export function realmOnGateway(gateway: string | null, label: string, url: string | undefined): ContentTarget | null {
  if (gateway === null || label.length === 0) return null;
  const base = `${gateway}${label}/`;
  const start = url !== undefined && url.startsWith(base) ? url : base;
  return { label, base, gateway, url: start };
}

/** "vorn://<label>.vorn/": the address of a realm's start. */
export function realmAddress(label: string): string {
  return `vorn://${label}.vorn/`;
}

/**
 * The omnibox's two parts of a content address: the realm's address, which
 * the field edits, and the rest (path, query, fragment) as a breadcrumb
 * after it, never part of what Return submits. An address that is not a
 * realm's gets no breadcrumb.
 */
export function splitDisplay(display: string): { address: string; breadcrumb: string } {
  const match = /^vorn:\/\/([^/?#]+\.vorn)\/(.*)$/s.exec(display);
  if (match === null) return { address: display, breadcrumb: '' };
  const rest = match[2]!;
  return { address: `vorn://${match[1]}/`, breadcrumb: rest.length === 0 ? '' : `/${rest}` };
}
