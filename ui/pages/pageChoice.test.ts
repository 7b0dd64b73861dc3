import { describe, expect, it } from 'vitest';
import type { TermHit } from '../bridge/types';
import { promptPlaceholder, termPageKind } from './pageChoice';
import type { TermPageKind } from './pageChoice';

describe('termPageKind', () => {
  const hit = (extra: Partial<TermHit>): TermHit => ({
    kind: 'term',
    label: 'x',
    query: 'q',
    handler: 'prompt',
    source: 'nolt',
    description: null,
    needsPrompt: false,
    ...extra,
  });
  it.each<[string, Partial<TermHit>, TermPageKind]>([
    ['needs a prompt despite a query', { needsPrompt: true, handler: 'nolt' }, 'prompt'],
    ['empty query without needsPrompt', { query: '', handler: 'shop' }, 'prompt'],
    ['nolt with a query', { handler: 'nolt' }, 'search'],
    ['shop with a query', { handler: 'shop' }, 'shop'],
    ['prompt handler', { handler: 'prompt' }, 'delivered'],
    ['navigate handler', { handler: 'navigate' }, 'delivered'],
  ])('%s', (_why, extra, kind) => {
    expect(termPageKind(hit(extra))).toBe(kind);
  });
});

describe('promptPlaceholder', () => {
  it.each([
    ['nolt', 'search the registry for…'],
    ['shop', 'shop for…'],
    ['prompt', 'your prompt…'],
    ['navigate', 'your prompt…'],
  ])('%s', (handler, text) => {
    expect(promptPlaceholder(handler)).toBe(text);
  });
});
