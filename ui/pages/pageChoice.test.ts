import { describe, expect, it } from 'vitest';
import type { ResolveHit, TermHit } from '../bridge/types';
import { pageFor, promptPlaceholder, termForm } from './pageChoice';
import type { PageName, TermForm } from './pageChoice';

describe('pageFor', () => {
  const cases: Array<[unknown, PageName]> = [
    [null, 'home'],
    [{ kind: 'builtin', page: 'home', label: 'home' }, 'home'],
    [{ kind: 'builtin', page: 'site', label: 'vorn' }, 'site'],
    [{ kind: 'builtin', page: 'registry', label: 'registry' }, 'registry'],
    [{ kind: 'builtin', page: 'status', label: 'status' }, 'status'],
    [{ kind: 'builtin', page: 'help', label: 'help' }, 'help'],
    [{ kind: 'builtin', page: 'settings', label: 'settings' }, 'settings'],
    [{ kind: 'builtin', page: 'error', label: 'error' }, 'builtin-error'],
    [{ kind: 'builtin', page: 'wallet', label: 'wallet' }, 'home'],
    [{ kind: 'builtin', page: 'toString', label: 'x' }, 'home'],
    [{ kind: 'local', label: 'x', origin: 'o' }, 'local'],
    [{ kind: 'nolt', label: 'x' }, 'compute'],
    [{ kind: 'term', label: 'x' }, 'term'],
    [{ kind: 'term_unregistered', label: 'x' }, 'term-unregistered'],
    [{ kind: 'gateway', label: 'x', url: 'u' }, 'gateway'],
    [{ kind: 'legacy', url: 'https://a' }, 'legacy'],
    [{ kind: 'not_found', label: 'x', message: 'm' }, 'not-found'],
    [{ kind: 'error', message: 'm' }, 'error'],
    [{ kind: 'hologram' }, 'home'],
    [{ kind: 'constructor' }, 'home'],
    [{}, 'home'],
  ];
  it.each(cases)('%j', (hit, page) => {
    expect(pageFor(hit as ResolveHit)).toBe(page);
  });
});

describe('termForm', () => {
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
  it.each<[string, Partial<TermHit>, TermForm]>([
    ['needs a prompt despite a query', { needsPrompt: true, handler: 'nolt' }, 'prompt'],
    ['empty query without needsPrompt', { query: '', handler: 'shop' }, 'prompt'],
    ['nolt with a query', { handler: 'nolt' }, 'search'],
    ['shop with a query', { handler: 'shop' }, 'shop'],
    ['prompt handler', { handler: 'prompt' }, 'delivered'],
    ['navigate handler', { handler: 'navigate' }, 'delivered'],
  ])('%s', (_why, extra, form) => {
    expect(termForm(hit(extra))).toBe(form);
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
