import type { ResolveHit, TermHit } from '../bridge/types';

export type PageName =
  | 'home'
  | 'site'
  | 'registry'
  | 'status'
  | 'help'
  | 'settings'
  | 'builtin-error'
  | 'local'
  | 'compute'
  | 'term'
  | 'term-unregistered'
  | 'gateway'
  | 'legacy'
  | 'not-found'
  | 'error';

const BUILTIN: Record<string, PageName> = {
  home: 'home',
  site: 'site',
  registry: 'registry',
  status: 'status',
  help: 'help',
  settings: 'settings',
  error: 'builtin-error',
};

const KINDS: Record<string, PageName> = {
  local: 'local',
  nolt: 'compute',
  term: 'term',
  term_unregistered: 'term-unregistered',
  gateway: 'gateway',
  legacy: 'legacy',
  not_found: 'not-found',
  error: 'error',
};

/** Which page draws a hit; anything this build does not know is the home page. */
export function pageFor(hit: ResolveHit | null | undefined): PageName {
  if (typeof hit !== 'object' || hit === null) return 'home';
  const kind: unknown = (hit as { kind?: unknown }).kind;
  if (kind === 'builtin') {
    const page: unknown = (hit as { page?: unknown }).page;
    return (typeof page === 'string' && Object.hasOwn(BUILTIN, page) ? BUILTIN[page] : undefined) ?? 'home';
  }
  return (typeof kind === 'string' && Object.hasOwn(KINDS, kind) ? KINDS[kind] : undefined) ?? 'home';
}

export type TermForm = 'prompt' | 'search' | 'shop' | 'delivered';

export function termForm(hit: Pick<TermHit, 'needsPrompt' | 'query' | 'handler'>): TermForm {
  if (hit.needsPrompt === true || !hit.query) return 'prompt';
  if (hit.handler === 'nolt') return 'search';
  if (hit.handler === 'shop') return 'shop';
  return 'delivered';
}

export function promptPlaceholder(handler: string): string {
  if (handler === 'nolt') return 'search the registry for…';
  if (handler === 'shop') return 'shop for…';
  return 'your prompt…';
}
