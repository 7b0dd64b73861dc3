import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const shell = vi.hoisted(() => ({ present: true, commands: new Map<string, (args: Record<string, unknown>) => unknown>() }));

vi.mock('./invoke', () => ({
  hasShell: () => shell.present,
  invoke: (command: string, args: Record<string, unknown>) => {
    const handler = shell.commands.get(command);
    if (!handler) return Promise.reject('the NOLT shell is not available');
    try {
      return Promise.resolve(handler(args));
    } catch (error) {
      return Promise.reject(error);
    }
  },
}));

import { REGISTRY_BASE } from './config';
import { browserStatus, listComputes, listNameEntries, listNames, listTerms, NAMES_NEED_THE_APP, navigate, realmBadges, registrySnapshot, removeName, setName } from './commands';

type Answer = { status: number; body: string };
let site: Map<string, Answer>;
let requested: { url: string; cache: RequestCache | undefined }[];

beforeEach(() => {
  shell.present = true;
  shell.commands.clear();
  site = new Map();
  requested = [];
  vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
    requested.push({ url, cache: init?.cache });
    const answer = site.get(url.slice(REGISTRY_BASE.length));
    if (!answer) throw new TypeError('network down');
    return new Response(answer.body, { status: answer.status });
  });
});

afterEach(() => vi.unstubAllGlobals());

const computeList = { computes: [{ id: 'c1', name: 'garage', nodeId: 'n', image: 'i', visibility: 'public', class: 'c', status: 'available' }], stats: { total: 7 } };

describe('registry snapshot', () => {
  it.each([
    ['command answers', true, null, null, { phase: 'shell' }],
    ['site answers with computes', false, { status: 200, body: '{"phase":"2","computes":[{"id":"x"}]}' }, null, { phase: '2', computes: [{ id: 'x' }] }],
    [
      'empty computes are completed',
      false,
      { status: 200, body: '{"phase":"2","computes":[]}' },
      { status: 200, body: JSON.stringify(computeList) },
      { phase: '2', computes: computeList.computes, computeStats: { total: 7 } },
    ],
    [
      'missing computes are completed',
      false,
      { status: 200, body: '{"phase":"3"}' },
      { status: 200, body: JSON.stringify(computeList) },
      { phase: '3', computes: computeList.computes, computeStats: { total: 7 } },
    ],
    ['compute list failing leaves the snapshot as is', false, { status: 200, body: '{"phase":"3"}' }, { status: 500, body: '{}' }, { phase: '3' }],
    ['error status', false, { status: 503, body: '{"phase":"2"}' }, null, null],
    ['not JSON', false, { status: 200, body: '<html>' }, null, null],
    ['network down', false, null, null, null],
  ] as [string, boolean, Answer | null, Answer | null, unknown][])('%s', async (_name, viaShell, registry, computes, expected) => {
    if (viaShell) shell.commands.set('registry_snapshot', () => ({ phase: 'shell' }));
    if (registry) site.set('/api/registry', registry);
    if (computes) site.set('/api/registry/computes', computes);
    expect(await registrySnapshot()).toEqual(expected);
    if (!viaShell) expect(requested[0]).toEqual({ url: `${REGISTRY_BASE}/api/registry`, cache: 'no-store' });
  });

  it('a failing command inside the shell still falls back to the site', async () => {
    shell.commands.set('registry_snapshot', () => {
      throw 'registry: HTTP 502';
    });
    site.set('/api/registry', { status: 200, body: '{"phase":"4","computes":[{"id":"y"}]}' });
    expect(await registrySnapshot()).toEqual({ phase: '4', computes: [{ id: 'y' }] });
  });
});

describe('other wrappers', () => {
  it('asks for available computes only when told to', async () => {
    site.set('/api/registry/computes?available=1', { status: 200, body: '{"computes":[]}' });
    expect(await listComputes(true)).toEqual({ computes: [] });
    expect(await listComputes(false)).toBeNull();
  });

  it('passes the realm URI-encoded and reads the badges', async () => {
    site.set('/api/registry/entity?realm=a%20b%2Fc', { status: 200, body: '{"badges":{"realm":"a b/c","key":true,"verified":false}}' });
    expect(await realmBadges('a b/c')).toEqual({ realm: 'a b/c', key: true, verified: false });
    site.set('/api/registry/entity?realm=x', { status: 200, body: '{"entity":{}}' });
    expect(await realmBadges('x')).toBeNull();
  });

  it('prefers the command for badges and status', async () => {
    shell.commands.set('realm_badges', (args) => ({ realm: args['realm'], key: false, verified: true }));
    shell.commands.set('browser_status', () => ({ version: '0.2.0' }));
    expect(await realmBadges('garage')).toEqual({ realm: 'garage', key: false, verified: true });
    expect(await browserStatus()).toEqual({ version: '0.2.0' });
    expect(requested).toEqual([]);
  });

  it('has no status and no names without the shell', async () => {
    expect(await browserStatus()).toBeNull();
    expect(await listNames()).toEqual([]);
  });

  it('reads the names from the pairs of list_names', async () => {
    shell.commands.set('list_names', () => [['garage', 'https://x'], ['bakery', 'https://y'], 'junk', [3, 'z'], ['odd', 7]]);
    expect(await listNames()).toEqual(['garage', 'bakery', 'odd']);
    expect(await listNameEntries()).toEqual([
      { label: 'garage', origin: 'https://x' },
      { label: 'bakery', origin: 'https://y' },
      { label: 'odd', origin: '' },
    ]);
  });

  it('builds the term list from the built-in term, local names and computes when list_terms fails', async () => {
    shell.commands.set('list_names', () => [['lab', 'https://lab']]);
    site.set('/api/registry/computes', { status: 200, body: JSON.stringify(computeList) });
    const terms = await listTerms();
    expect(terms.map((t) => [t.term, t.source])).toEqual([
      ['nolt', 'builtin'],
      ['lab', 'local'],
      ['garage', 'nolt'],
    ]);
  });

  it('returns the command result of list_terms unchanged', async () => {
    const records = [{ term: 'nolt', handler: 'nolt', description: null, source: 'builtin', origin: null }];
    shell.commands.set('list_terms', () => records);
    expect(await listTerms()).toEqual(records);
  });
});

describe('navigate', () => {
  it('uses the command when there is one', async () => {
    const result = { input: 'x', url: null, hit: { kind: 'error', message: 'm' }, error: 'm' };
    shell.commands.set('navigate', () => result);
    expect(await navigate('x')).toEqual(result);
  });

  it('resolves in the page with fresh registry data otherwise', async () => {
    site.set('/api/registry/computes', { status: 200, body: JSON.stringify(computeList) });
    expect((await navigate('garage -> tires')).hit).toMatchObject({ kind: 'term', label: 'garage', query: 'tires' });
    expect((await navigate('vorn://garage.vorn')).hit).toMatchObject({ kind: 'term', needsPrompt: true });
    expect(requested.filter((r) => r.url.endsWith('/api/registry/computes'))).toHaveLength(2);
  });

  it('still resolves with the registry down', async () => {
    expect((await navigate('garage')).hit).toMatchObject({ kind: 'not_found', label: 'garage' });
    expect((await navigate('nolt')).hit).toMatchObject({ kind: 'term', label: 'nolt' });
  });
});

describe('name changes', () => {
  // A stand-in names file: the commands answer the whole map after the change.
  function namesFile(initial: [string, string][], failure: string | null = null) {
    const map = new Map(initial);
    const answer = () => [...map].sort(([a], [b]) => (a < b ? -1 : 1));
    shell.commands.set('set_name', ({ label, origin }) => {
      if (failure) throw failure;
      map.set(String(label), String(origin));
      return answer();
    });
    shell.commands.set('remove_name', ({ label }) => {
      if (failure) throw failure;
      map.delete(String(label));
      return answer();
    });
  }

  it.each([
    [
      'adding answers the map after it',
      () => setName('car', 'vorn://garage.vorn/'),
      {
        ok: true,
        names: [
          { label: 'car', origin: 'vorn://garage.vorn/' },
          { label: 'lab', origin: 'x' },
        ],
      },
    ],
    ['removing answers the map after it', () => removeName('lab'), { ok: true, names: [] }],
    ['removing an absent label answers the map unchanged', () => removeName('zz'), { ok: true, names: [{ label: 'lab', origin: 'x' }] }],
  ])('%s', async (_name, change, expected) => {
    namesFile([['lab', 'x']]);
    expect(await change()).toEqual(expected);
  });

  it('passes the error text on as it comes', async () => {
    namesFile([], 'names.toml: permission denied');
    expect(await setName('car', 'o')).toEqual({ ok: false, error: 'names.toml: permission denied' });
    expect(await removeName('car')).toEqual({ ok: false, error: 'names.toml: permission denied' });
  });

  it('says that names need the app when there is no shell', async () => {
    shell.present = false;
    expect(await setName('car', 'o')).toEqual({ ok: false, error: NAMES_NEED_THE_APP });
    expect(await removeName('car')).toEqual({ ok: false, error: NAMES_NEED_THE_APP });
  });
});
