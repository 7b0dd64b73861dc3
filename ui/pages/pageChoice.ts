import type { TermHit } from '../bridge/types';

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
