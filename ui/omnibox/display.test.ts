import { describe, expect, it } from 'vitest';
import { buildBrowserTermMap } from '../bridge/resolver';
import type { ResolveHit } from '../bridge/types';
import { addressDisplayForm, schemeChip, statusLine } from './display';
import { detectRealm } from './realm';

describe('addressDisplayForm', () => {
  it.each([
    ['vorn://home.vorn/', 'home.vorn'],
    ['vorn://nolt.vorn/?q=a', 'nolt.vorn/?q=a'],
    ['vorn://garage.vorn/shop', 'garage.vorn/shop'],
    ['vorn://a.vorn/b/', 'a.vorn/b/'],
    ['https://shop.test/', 'https://shop.test/'],
    ['home', 'home'],
  ])('%j shows as %j', (address, expected) => {
    expect(addressDisplayForm(address)).toBe(expected);
  });
});

describe('schemeChip', () => {
  const match = detectRealm('nolt', buildBrowserTermMap([], []));
  it.each([
    ['match wins', match, 'https://shop.test/', 'x', 'vorn', 'vorn://', 'NOLT · vorn://', false],
    ['vorn tab', null, 'vorn://home.vorn/', 'home.vorn', 'vorn', 'vorn://', 'NOLT · vorn://', false],
    ['https tab', null, 'https://shop.test/', 'https://shop.test/', 'https', 'https://', 'Legacy web', true],
    ['http tab', null, 'http://shop.test/', 'x', 'http', 'http://', 'Legacy web', true],
    ['typed web address on a vorn tab', null, 'vorn://home.vorn/', 'https://shop.test', 'vorn', 'vorn://', 'NOLT · vorn://', false],
    ['odd http-ish address', null, 'httpx', 'x', '…', 'vorn://', 'Legacy web', true],
  ] as const)('%s', (_n, m, displayUrl, text, scheme, chipText, tooltip, legacy) => {
    expect(schemeChip(m, displayUrl, text)).toEqual({ scheme, text: chipText, tooltip, legacy });
  });
});

describe('statusLine', () => {
  const cases: [ResolveHit | null, string][] = [
    [null, 'idle'],
    [{ kind: 'builtin', page: 'home', label: 'start' }, 'builtin · home'],
    [{ kind: 'local', label: 'lab', origin: 'x' }, 'local · lab'],
    [
      { kind: 'nolt', label: 'g', computeId: 'c', name: 'Garage', nodeId: 'n', image: 'i', visibility: 'public', status: 'busy', freeSlots: 0, replicas: 1, class: 'c', backend: 'b' },
      'nolt · Garage · busy',
    ],
    [{ kind: 'term', label: 'nolt', query: '', handler: 'nolt', source: 'builtin', description: null, needsPrompt: true }, 'term · nolt · prompt?'],
    [{ kind: 'term', label: 'nolt', query: 'x', handler: 'nolt', source: 'builtin', description: null, needsPrompt: false }, 'term · nolt · nolt'],
    [{ kind: 'term_unregistered', label: 'b', query: '', message: '' }, 'unregistered · b'],
    [{ kind: 'gateway', label: 'g', url: 'u' }, 'gateway · g'],
    [{ kind: 'legacy', url: 'https://x/' }, 'legacy web'],
    [{ kind: 'not_found', label: 'z', message: '' }, 'not found · z'],
    [{ kind: 'error', message: 'm' }, 'error'],
  ];
  it.each(cases)('%j → %j', (hit, expected) => {
    expect(statusLine(hit)).toBe(expected);
  });
});
