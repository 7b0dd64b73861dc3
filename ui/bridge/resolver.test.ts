import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { buildBrowserTermMap, find_compute_for_label, from_label, nameReach, readAddress, resolveInBrowser } from './resolver';
import type { NameReach } from './resolver';
import type { PublicCompute, ResolveHit, VornUrl } from './types';

function compute(name: string, extra: Partial<PublicCompute> = {}): PublicCompute {
  return {
    id: `c-${name}`,
    name,
    nodeId: 'n1',
    image: 'img:1',
    visibility: 'public',
    class: 'small',
    status: 'available',
    ...extra,
  };
}

const computes = [compute('garage', { backend: 'firecracker', replicas: 3, freeSlots: 2 }), compute('Bakery9')];
const terms = buildBrowserTermMap(
  ['help', 'home-lab'],
  computes.map((c) => c.name),
);
const data = { computes, terms };

describe('resolveInBrowser', () => {
  const cases: [string, string | null, Partial<ResolveHit> & { kind: ResolveHit['kind'] }, string | null][] = [
    ['garage -> cheap tires', 'vorn://garage.vorn/?q=cheap%20tires', { kind: 'term', label: 'garage', query: 'cheap tires', handler: 'prompt', source: 'nolt', needsPrompt: false }, null],
    ['garage', 'vorn://garage.vorn/', { kind: 'term', label: 'garage', query: '', needsPrompt: true }, null],
    ['hey nolt, find tires', 'vorn://nolt.vorn/?q=tires', { kind: 'term', label: 'nolt', handler: 'nolt', source: 'builtin', needsPrompt: false }, null],
    [
      'bakery: bread',
      'vorn://bakery.vorn/',
      { kind: 'term_unregistered', label: 'bakery', query: 'bread', message: '\u00abbakery\u00bb is not on the network term registry' },
      'term \u00abbakery\u00bb is not registered',
    ],
    ['help', 'vorn://help.vorn/', { kind: 'builtin', page: 'help', label: 'help' }, null],
    ['Registry', 'vorn://registry.vorn/', { kind: 'builtin', page: 'registry', label: 'registry' }, null],
    ['vorn:start', 'vorn://start.vorn/', { kind: 'builtin', page: 'home', label: 'start' }, null],
    ['vorn://unknown.vorn', 'vorn://unknown.vorn/', { kind: 'not_found', label: 'unknown', message: 'Compute \u00abunknown\u00bb not found on the nolt \u2014 try registry.vorn' }, null],
    ['https://Shop.Test/a?x=1#f', 'https://shop.test/a?x=1#f', { kind: 'legacy', url: 'https://shop.test/a?x=1#f' }, null],
    ['HTTP://[bad', 'HTTP://[bad', { kind: 'legacy', url: 'HTTP://[bad' }, null],
    ['', null, { kind: 'error', message: 'invalid VORN name: ' }, 'invalid VORN name: '],
    ['a.b.vorn', null, { kind: 'error', message: 'invalid VORN name: a.b.vorn' }, 'invalid VORN name: a.b.vorn'],
    ['Garage..', null, { kind: 'error', message: 'invalid VORN name: garage.' }, 'invalid VORN name: garage.'],
    ['garage.', 'vorn://garage.vorn/', { kind: 'term', label: 'garage', needsPrompt: true }, null],
    // a compute name that is not a valid term reaches the address path
    ['vorn://bakery9.vorn/x', 'vorn://bakery9.vorn/?q=x', { kind: 'term', label: 'bakery9', query: 'x', needsPrompt: false }, null],
    ['9lives', 'vorn://9lives.vorn/', { kind: 'not_found', label: '9lives' }, null],
    ['my_realm -> hi', 'vorn://my_realm.vorn/', { kind: 'term_unregistered', label: 'my_realm', query: 'hi' }, 'term \u00abmy_realm\u00bb is not registered'],
    // no label checks beyond the dot: any other name is simply looked up
    ['vorn://my_realm', 'vorn://my_realm.vorn/', { kind: 'not_found', label: 'my_realm' }, null],
    ['Vorn://Garage.VORN/shop', 'vorn://garage.vorn/?q=shop', { kind: 'term', label: 'garage', query: 'shop' }, null],
    // local names are terms here; one that names a built-in page still opens the page
    ['home-lab', 'vorn://home-lab.vorn/', { kind: 'term', label: 'home-lab', source: 'local', description: 'Local name map', needsPrompt: true }, null],
  ];

  it.each(cases)('%j', (input, display, hit, error) => {
    const result = resolveInBrowser(input, data);
    expect(result.input).toBe(input);
    expect(result.url?.display ?? null).toBe(display);
    expect(result.hit).toMatchObject(hit);
    expect(result.error).toBe(error);
  });

  it('fills the defaults a compute record leaves out', () => {
    const result = resolveInBrowser('vorn://9lives', { computes: [compute('9Lives')], terms });
    expect(result.hit).toEqual({
      kind: 'nolt',
      label: '9lives',
      computeId: 'c-9Lives',
      name: '9Lives',
      nodeId: 'n1',
      image: 'img:1',
      visibility: 'public',
      status: 'available',
      freeSlots: 0,
      replicas: 1,
      class: 'small',
      backend: 'docker',
    });
  });

  it('writes the address of a term request with its path and query', () => {
    const result = resolveInBrowser('vorn://garage.vorn/shop?q=red car', data);
    expect(result.url).toEqual({
      scheme: 'vorn',
      label: 'garage',
      host: 'garage.vorn',
      path: '/shop',
      query: 'q=red car',
      fragment: null,
      display: 'vorn://garage.vorn/?q=red%20car',
    });
  });

  it('never produces local or gateway hits', () => {
    const withHelp = buildBrowserTermMap(['shop'], []);
    expect(resolveInBrowser('shop', { computes: [], terms: withHelp }).hit.kind).toBe('term');
  });
});

describe('buildBrowserTermMap', () => {
  it('keeps the first entry for a term: built-in, then local names, then computes', () => {
    const map = buildBrowserTermMap(['Garage', 'nolt', '!!!'], [' GARAGE.vorn ', 'zeta', 'nolt']);
    expect([...map.keys()]).toEqual(['nolt', 'garage', 'zeta']);
    expect(map.get('nolt')).toMatchObject({ handler: 'nolt', source: 'builtin', description: 'Search the public nolt registry' });
    expect(map.get('garage')).toMatchObject({ handler: 'prompt', source: 'local', description: 'Local name map' });
    expect(map.get('zeta')).toMatchObject({ handler: 'prompt', source: 'nolt', description: 'Registered on the public nolt' });
  });
});

describe('find_compute_for_label', () => {
  it.each([
    [
      [
        ['Garage', 'busy', 'public'],
        ['garage', 'available', 'private'],
      ],
      1,
    ],
    [
      [
        ['garage', 'busy', 'private'],
        ['garage', 'offline', 'public'],
      ],
      1,
    ],
    [
      [
        ['garage', 'busy', 'private'],
        ['garage', 'offline', 'private'],
      ],
      0,
    ],
    [
      [
        ['garage', 'Available', 'private'],
        ['garage', 'busy', 'public'],
      ],
      1,
    ],
    [
      [
        ['garage', 'available', 'private'],
        ['garage', 'available', 'public'],
      ],
      1,
    ],
  ] as [string[][], number][])('chooses among %j', (rows, expected) => {
    const list = rows.map(([name, status, visibility], i) => compute(name!, { id: `c${i}`, status: status!, visibility: visibility! }));
    expect(find_compute_for_label(list, ' GARAGE ')?.id).toBe(`c${expected}`);
  });

  it('finds nothing for an empty label or no match', () => {
    expect(find_compute_for_label([compute('garage')], '  ')).toBeNull();
    expect(find_compute_for_label([compute('garage')], 'bakery')).toBeNull();
  });

  it.each([
    ['home', 'home'],
    ['newtab', 'home'],
    ['www', 'site'],
    ['peers', 'registry'],
    ['about', 'status'],
    ['docs', 'help'],
    ['prefs', 'settings'],
    ['error', 'error'],
    ['Home', null],
    ['toString', null],
  ])('from_label(%j) = %j', (label, page) => {
    expect(from_label(label)).toBe(page);
  });
});

// Addresses shared with the backend's tests; an `interface` entry is a
// deliberate difference of this simpler reading.
type AddressReading = VornUrl | { error: string };
interface UrlCase {
  input: string;
  expect: AddressReading;
  interface?: { expect: AddressReading; why: string };
}
const urlCases = (JSON.parse(readFileSync(new URL('../../tests/cases/urls.json', import.meta.url), 'utf8')) as { normalize: UrlCase[] }).normalize;

describe('readAddress', () => {
  it.each(urlCases)('$input', (c) => {
    const read = readAddress(c.input);
    expect('error' in read ? { error: read.error } : read.url).toEqual((c.interface ?? c).expect);
  });
});

// Labels shared with the backend's test, which stores each one and types it.
interface LabelCase {
  label: string;
  reach: NameReach;
  why: string;
}
const labelCases = (JSON.parse(readFileSync(new URL('../../tests/cases/labels.json', import.meta.url), 'utf8')) as { labels: LabelCase[] }).labels;

describe('nameReach', () => {
  it.each(labelCases)('$why: $label', (c) => {
    expect(nameReach(c.label)).toBe(c.reach);
  });
});
