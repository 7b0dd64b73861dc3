import type { TermHit } from '../bridge/types';

/** Which page a term hit shows: its prompt, a registry search, a shop, or what its handler delivered. */
export type TermPageKind = 'prompt' | 'search' | 'shop' | 'delivered';

export function termPageKind(hit: Pick<TermHit, 'needsPrompt' | 'query' | 'handler'>): TermPageKind {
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
