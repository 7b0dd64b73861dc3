// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { RealmMarks, RegistrySnapshot, ResolveHit } from '../bridge/types';
import type { TabState } from '../state/tabState';
import { ThemeProvider } from '../theme/ThemeProvider';

const bridge = vi.hoisted(() => ({
  realmBadges: vi.fn<(realm: string) => Promise<RealmMarks | null>>(),
  registrySnapshot: vi.fn<() => Promise<RegistrySnapshot | null>>(),
  listTerms: vi.fn(async () => []),
  browserStatus: vi.fn(async () => null),
  getSettings: vi.fn(async () => null),
  SETTINGS_NEED_THE_APP: 'Settings are kept by the NOLT app; this page runs without it.',
}));
vi.mock('../bridge/commands', () => bridge);

const { ResultView } = await import('./ResultView');
const { preloadPages } = await import('./lazyPages');

// Pages that load on demand in the app are loaded up front here.
beforeAll(preloadPages);

const tab: TabState = {
  id: 't1',
  title: '',
  displayUrl: '',
  input: '',
  hit: null,
  loading: false,
  history: [],
  historyIndex: 0,
};

let root: HTMLElement;
let navigated: string[];

async function show(hit: ResolveHit | null) {
  await act(async () => {
    render(
      <ThemeProvider>
        <ResultView hit={hit} tab={tab} onNavigate={(i) => navigated.push(i)} />
      </ThemeProvider>,
      root,
    );
  });
  await act(async () => {
    await new Promise((r) => setTimeout(r, 0));
  });
}

const page = () => root.querySelector('[data-page]')?.getAttribute('data-page');
const text = () => root.textContent ?? '';
const button = (name: string) => [...root.querySelectorAll('button')].find((b) => b.textContent === name) ?? null;

beforeEach(() => {
  root = document.createElement('div');
  document.body.append(root);
  navigated = [];
  bridge.realmBadges.mockReset().mockResolvedValue(null);
  bridge.registrySnapshot.mockReset().mockResolvedValue(null);
});
afterEach(() => {
  render(null, root);
  root.remove();
});

const nolt = (extra: Partial<Extract<ResolveHit, { kind: 'nolt' }>> = {}): ResolveHit => ({
  kind: 'nolt',
  label: 'garage',
  computeId: 'c1',
  name: 'garage',
  nodeId: 'n1',
  image: 'img',
  visibility: 'public',
  status: 'available',
  freeSlots: 2,
  replicas: 3,
  class: 'cpu',
  backend: 'docker',
  ...extra,
});

const term = (extra: Partial<Extract<ResolveHit, { kind: 'term' }>>): ResolveHit => ({
  kind: 'term',
  label: 'shop',
  query: 'nike air',
  handler: 'shop',
  source: 'nolt',
  description: null,
  needsPrompt: false,
  ...extra,
});

describe('ResultView', () => {
  it.each<[string, ResolveHit | null, string, string[]]>([
    ['no hit', null, 'home', ['NOLT', 'Access the Vorn']],
    ['unknown built-in page', { kind: 'builtin', page: 'wallet' as never, label: 'wallet' }, 'home', ['NOLT']],
    ['unknown kind', { kind: 'teleport' } as never, 'home', ['NOLT']],
    ['a hit without a kind', {} as never, 'home', ['NOLT']],
    ['home page', { kind: 'builtin', page: 'home', label: 'home' }, 'home', ['NOLT']],
    ['site page', { kind: 'builtin', page: 'site', label: 'vorn' }, 'site', []],
    ['registry page', { kind: 'builtin', page: 'registry', label: 'registry' }, 'registry', []],
    ['status page', { kind: 'builtin', page: 'status', label: 'status' }, 'status', ['Browser identity and nolt linkage.']],
    ['help page', { kind: 'builtin', page: 'help', label: 'help' }, 'help', ['How NOLT addresses work']],
    ['settings page', { kind: 'builtin', page: 'settings', label: 'settings' }, 'settings', ['Appearance and network terms for this machine.', 'Settings are kept by the NOLT app']],
    ['compute', nolt(), 'compute', ['garage']],
    ['built-in error', { kind: 'builtin', page: 'error', label: 'error' }, 'notice', ['vorn://', 'Not found', 'Something went wrong.']],
    ['not found', { kind: 'not_found', label: 'zz', message: 'gone' }, 'notice', ['vorn://zz.vorn', 'Compute not found', 'gone']],
    ['invalid address', { kind: 'error', message: 'invalid VORN name: a.b' }, 'notice', ['Invalid address', 'invalid VORN name: a.b']],
    ['local realm', { kind: 'local', label: 'mine', origin: 'o' }, 'local', ['vorn://mine.vorn', 'This realm is ready on the nolt.']],
    ['gateway realm', { kind: 'gateway', label: 'far', url: 'https://gw/far' }, 'gateway', ['vorn://far.vorn', 'Reaching this realm through the nolt.']],
    ['shop term', term({}), 'shop', ['Shop', 'Realm shop is registered for commerce prompts.', 'nike air', 'No shop backend is wired yet']],
    ['prompt term', term({ label: 'garage', handler: 'prompt', query: 'brakes' }), 'delivered', ['garage', 'nolt · prompt', 'brakes', 'Prompt delivered to the garage realm.']],
    ['term needing a prompt', term({ needsPrompt: true }), 'prompt', ['shop realm found!', 'Registered term — send a prompt to this realm.', 'Send to shop']],
    ['unregistered term', { kind: 'term_unregistered', label: 'google', query: '', message: '«google» is not on the network term registry' }, 'term-unregistered', ['term not registered', 'google']],
  ])('%s', async (_why, hit, name, parts) => {
    await show(hit);
    expect(page()).toBe(name);
    for (const p of parts) expect(text()).toContain(p);
  });

  it('never shows or links the web address of a legacy hit', async () => {
    await show({ kind: 'legacy', url: 'https://secret.example/path' });
    expect(page()).toBe('legacy');
    expect(root.innerHTML).not.toContain('secret.example');
    expect(root.querySelectorAll('a')).toHaveLength(0);
    button('Back to nolt')!.click();
    expect(navigated).toEqual(['home']);
  });

  it('shows no query line for an unregistered term without a query', async () => {
    await show({ kind: 'term_unregistered', label: 'google', query: '', message: 'm' });
    expect(text()).not.toContain('query was:');
    await show({ kind: 'term_unregistered', label: 'google', query: 'shoes', message: 'm' });
    expect(text()).toContain('query was: shoes');
  });
});

describe('ComputePage', () => {
  const stat = (label: string) => root.querySelector(`[data-stat="${label}"] [data-highlight]`)!;
  it.each<[string, Partial<Extract<ResolveHit, { kind: 'nolt' }>>, string, boolean, string, boolean, boolean]>([
    ['available with free slots', {}, 'available', true, '2/3', true, false],
    ['busy', { status: 'busy', freeSlots: 1 }, 'busy', false, '1/3', true, true],
    ['no free slots', { freeSlots: 0 }, 'available', true, '0/3', false, false],
  ])('%s', async (_why, extra, status, statusLit, slots, slotsLit, note) => {
    await show(nolt(extra));
    expect(page()).toBe('compute');
    expect([stat('Status').textContent, stat('Status').getAttribute('data-highlight')]).toEqual([status, String(statusLit)]);
    expect([stat('Slots').textContent, stat('Slots').getAttribute('data-highlight')]).toEqual([slots, String(slotsLit)]);
    expect(stat('Visibility').textContent).toBe('public');
    expect(stat('Class').textContent).toBe('cpu');
    expect(text().includes('This compute is registered but not currently available.')).toBe(note);
    expect(text()).toContain('vorn://garage.vorn · public nolt');
  });
});

describe('prompt form', () => {
  const input = () => root.querySelector('input')!;
  async function typeAndSend(value: string) {
    await act(async () => {
      input().value = value;
      input().dispatchEvent(new Event('input', { bubbles: true }));
    });
    await act(async () => {
      root.querySelector('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
    });
  }

  it.each<[string, string]>([
    ['nolt', 'search the registry for…'],
    ['shop', 'shop for…'],
    ['prompt', 'your prompt…'],
  ])('the %s handler has its placeholder', async (handler, placeholder) => {
    await show(term({ label: 'x', handler: handler as never, query: '' }));
    expect(input().placeholder).toBe(placeholder);
    expect(document.activeElement).toBe(input());
  });

  it('sends the trimmed prompt in the address and never an empty one', async () => {
    await show(term({ label: 'nolt', handler: 'nolt', query: '', description: 'Search the public nolt registry' }));
    expect(text()).toContain('Search the public nolt registry');
    await typeAndSend('   ');
    expect(navigated).toEqual([]);
    await typeAndSend('  cheap gpu ');
    expect(navigated).toEqual(['vorn://nolt.vorn/?q=cheap%20gpu']);
  });

  it('follows a new query from the address, dropping what was typed', async () => {
    await show(term({ label: 'shop', query: '', needsPrompt: true }));
    await act(async () => {
      input().value = 'typed';
      input().dispatchEvent(new Event('input', { bubbles: true }));
    });
    await show(term({ label: 'shop', query: 'socks', needsPrompt: true }));
    expect(input().value).toBe('socks');
  });

  it('the tip goes back to the prompt form through the arrow form', async () => {
    await show(term({ label: 'shop', query: '' }));
    button('shop → your query')!.click();
    expect(navigated).toEqual(['shop -> ']);
  });
});

describe('search', () => {
  const snapshot = (names: string[]): RegistrySnapshot => ({
    computes: names.map((name, i) => ({ id: `c${i}`, name, nodeId: 'n', image: '', visibility: 'public', class: 'small', status: 'available' })),
  });
  const matches = () => [...root.querySelectorAll('[data-match]')].map((b) => b.getAttribute('data-match'));

  it('keeps the last matches listed while the next snapshot loads', async () => {
    bridge.registrySnapshot.mockResolvedValueOnce(snapshot(['gpu-a', 'gpu-b', 'cpu-c']));
    await show(term({ label: 'nolt', handler: 'nolt', query: 'gpu' }));
    expect(matches()).toEqual(['gpu-a', 'gpu-b']);
    let release: (s: RegistrySnapshot) => void = () => undefined;
    bridge.registrySnapshot.mockReturnValueOnce(new Promise((r) => (release = r)));
    await show(term({ label: 'nolt', handler: 'nolt', query: 'cpu' }));
    expect(text()).toContain('Searching registry…');
    // The old snapshot, searched with the new query.
    expect(matches()).toEqual(['cpu-c']);
    await act(async () => release(snapshot(['cpu-x'])));
    expect(text()).not.toContain('Searching registry…');
    expect(matches()).toEqual(['cpu-x']);
  });

  it('shows the empty box when the registry cannot be had', async () => {
    bridge.registrySnapshot.mockResolvedValueOnce(null);
    await show(term({ label: 'nolt', handler: 'nolt', query: 'gpu' }));
    expect(matches()).toEqual([]);
    expect(text()).toContain('No computes matched «gpu».');
  });
});

describe('RealmBadges', () => {
  const marks = () => [...root.querySelectorAll('[data-realm-badges] span')].map((s) => s.textContent);

  it('never asks about a one-character realm', async () => {
    await show({ kind: 'local', label: 'x', origin: 'o' });
    expect(bridge.realmBadges).not.toHaveBeenCalled();
    expect(marks()).toEqual([]);
  });

  it.each<[string, RealmMarks | null, string[]]>([
    ['both marks', { realm: 'garage', key: true, verified: true }, ['Verified', 'Key']],
    ['key only', { realm: 'garage', key: true, verified: false }, ['Key']],
    ['no marks', { realm: 'garage', key: false, verified: false }, []],
    ['no answer', null, []],
  ])('%s', async (_why, answer, shown) => {
    bridge.realmBadges.mockResolvedValue(answer);
    await show({ kind: 'local', label: 'Garage.vorn', origin: 'o' });
    expect(bridge.realmBadges).toHaveBeenCalledWith('garage');
    expect(marks()).toEqual(shown);
  });

  it('shows nothing when the question fails', async () => {
    bridge.realmBadges.mockRejectedValue(new Error('offline'));
    await show({ kind: 'local', label: 'garage', origin: 'o' });
    expect(marks()).toEqual([]);
  });

  it('ignores an answer about a realm no longer shown', async () => {
    let late: (m: RealmMarks) => void = () => undefined;
    bridge.realmBadges.mockReturnValueOnce(new Promise((r) => (late = r)));
    bridge.realmBadges.mockResolvedValueOnce({ realm: 'beta', key: true, verified: false });
    await show({ kind: 'gateway', label: 'alpha', url: 'u' });
    await show({ kind: 'gateway', label: 'beta', url: 'u' });
    expect(marks()).toEqual(['Key']);
    await act(async () => late({ realm: 'alpha', key: true, verified: true }));
    expect(marks()).toEqual(['Key']);
  });
});

describe('RegistryPage', () => {
  // Fetched on first visit in the app; here drawn without the wait.
  const registryHit: ResolveHit = { kind: 'builtin', page: 'registry', label: 'registry' };
  const rows = () => [...root.querySelectorAll('tbody tr[data-row]')].map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent));
  const entry = (name: string, extra: Record<string, unknown>) => ({
    name,
    label: `${name} label`,
    class: 'gpu',
    region: 'eu',
    kinds: ['node', 'compute'],
    nodeOnline: false,
    computeOnline: false,
    freeSlots: 1,
    replicas: 2,
    computeStatus: 'available',
    image: '',
    registeredAt: '',
    ...extra,
  });
  async function toggle() {
    const box = root.querySelector<HTMLInputElement>('input[type="checkbox"]')!;
    await act(async () => {
      box.click();
    });
  }

  it('lists the entries with their node chips and counts', async () => {
    bridge.registrySnapshot.mockResolvedValue({
      entries: [
        entry('alpha', { nodeOnline: true }),
        entry('beta', { kinds: ['node'] }),
        entry('gamma', { kinds: [], computeOnline: true }),
        entry('delta', { kinds: ['compute'], computeStatus: null, replicas: 0 }),
      ],
      stats: { registeredNodes: 2 },
    } as RegistrySnapshot);
    await show(registryHit);
    expect(root.querySelector('[data-registry-counts]')!.textContent).toBe('4 registered · 2 nodes · — computes');
    expect(rows()).toEqual([
      ['alphaalpha label', 'node + compute', 'online', 'available · 1/2', 'gpu'],
      ['betabeta label', 'node', 'offline', '—', 'gpu'],
      ['gammagamma label', '—', '—', '—', 'gpu'],
      ['deltadelta label', 'compute', '—', 'idle', 'gpu'],
    ]);
    await toggle();
    expect(rows().map((r) => r[0])).toEqual(['alphaalpha label', 'gammagamma label']);
    await toggle();
    expect(rows()).toHaveLength(4);
  });

  it('shows the empty box when the filter leaves nothing', async () => {
    bridge.registrySnapshot.mockResolvedValue({ entries: [entry('beta', {})] } as RegistrySnapshot);
    await show(registryHit);
    expect(text()).not.toContain('No registered entities yet.');
    await toggle();
    expect(rows()).toEqual([]);
    expect(text()).toContain('No registered entities yet.');
  });

  it('says so when the registry cannot be reached', async () => {
    bridge.registrySnapshot.mockResolvedValue(null);
    await show(registryHit);
    expect(root.querySelector('[role="alert"]')!.textContent).toBe('Could not reach public registry');
    expect(root.querySelector('table')).toBeNull();
    expect(root.querySelector('[data-registry-counts]')).toBeNull();
  });

  it('draws every row of a long list, step by step', async () => {
    const computes = Array.from({ length: 130 }, (_, i) => ({
      id: `c${i}`,
      name: `n${i}`,
      nodeId: 'n',
      image: '',
      visibility: 'public',
      class: 'cpu',
      status: 'available',
    }));
    bridge.registrySnapshot.mockResolvedValue({ computes });
    await show(registryHit);
    for (let i = 0; i < 5; i++) await act(async () => new Promise((r) => setTimeout(r, 0)));
    expect(rows()).toHaveLength(130);
    expect(rows()[129]![0]).toBe('n129n129');
  });
});
