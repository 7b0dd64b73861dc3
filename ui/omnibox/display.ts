import type { ResolveHit } from '../bridge/types';
import type { RealmMatch } from './realm';

/** "vorn://home.vorn/" reads as "home.vorn"; a path or query is kept. */
export function addressDisplayForm(address: string): string {
  if (!address.startsWith('vorn://')) return address;
  const rest = address.slice(7);
  const slash = rest.indexOf('/');
  if (slash === rest.length - 1 && slash === rest.lastIndexOf('/')) return rest.slice(0, -1);
  return rest;
}

export type ChipScheme = 'vorn' | 'https' | 'http' | '…';

export interface SchemeChip {
  scheme: ChipScheme;
  text: string;
  tooltip: string;
  legacy: boolean;
}

export function schemeChip(match: RealmMatch | null, displayUrl: string, text: string): SchemeChip {
  const address = match ? `vorn://${match.term}.vorn` : displayUrl.startsWith('http') ? displayUrl : `vorn://${text}`;
  const scheme: ChipScheme = address.startsWith('vorn://')
    ? 'vorn'
    : address.startsWith('https://')
      ? 'https'
      : address.startsWith('http://')
        ? 'http'
        : '…';
  const text_ = scheme === 'vorn' || scheme === '…' ? 'vorn://' : `${scheme}://`;
  return {
    scheme,
    text: text_,
    tooltip: scheme === 'vorn' ? 'NOLT · vorn://' : 'Legacy web',
    legacy: scheme !== 'vorn',
  };
}

export function statusLine(hit: ResolveHit | null): string {
  if (hit === null) return 'idle';
  switch (hit.kind) {
    case 'builtin':
      return `builtin · ${hit.page}`;
    case 'local':
      return `local · ${hit.label}`;
    case 'nolt':
      return `nolt · ${hit.name} · ${hit.status}`;
    case 'term':
      return `term · ${hit.label}${hit.needsPrompt ? ' · prompt?' : ` · ${hit.handler}`}`;
    case 'term_unregistered':
      return `unregistered · ${hit.label}`;
    case 'gateway':
      return `gateway · ${hit.label}`;
    case 'legacy':
      return 'legacy web';
    case 'not_found':
      return `not found · ${hit.label}`;
    case 'error':
      return 'error';
  }
}
