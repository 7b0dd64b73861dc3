import { describe, expect, it, vi } from 'vitest';
import type { ResolveHit } from '../bridge/types';
import { addHomeTab, closeTab, freshHomeTab, MAX_TABS, moveTab, nextTabId, planOpenLink, selectTab, shortcutFor, tabTitle } from './tabs';
import type { TabsState } from './tabs';
import type { TabState } from './tabState';

function tabs(n: number, active = 0): TabsState {
  const list = Array.from({ length: n }, (_, i) => ({ ...freshHomeTab(`t${i}`), input: `page${i}`, history: ['home', `page${i}`], historyIndex: 1 }));
  return { tabs: list, activeId: `t${active}` };
}
const ids = (s: TabsState) => s.tabs.map((t) => t.id);

describe('tab ids', () => {
  it('count up and carry the time', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1234);
    const a = nextTabId();
    const b = nextTabId();
    expect(a).toMatch(/^tab-1234-\d+$/);
    expect(Number(b.split('-')[2])).toBe(Number(a.split('-')[2]) + 1);
    vi.restoreAllMocks();
  });
});

describe('closeTab', () => {
  it.each([
    ['active first of three', 3, 0, 't0', ['t1', 't2'], 't1'],
    ['active third of three', 3, 2, 't2', ['t0', 't1'], 't1'],
    ['active middle of three', 3, 1, 't1', ['t0', 't2'], 't0'],
    ['inactive tab', 3, 2, 't0', ['t1', 't2'], 't2'],
    ['unknown tab', 2, 1, 'zz', ['t0', 't1'], 't1'],
  ] as [string, number, number, string, string[], string][])('%s', (_n, count, active, close, left, activeAfter) => {
    const { state, reset } = closeTab(tabs(count, active), close);
    expect(ids(state)).toEqual(left);
    expect(state.activeId).toBe(activeAfter);
    expect(reset).toBeNull();
  });

  it('replaces the only tab by a fresh home tab with the same id', () => {
    const { state, reset } = closeTab(tabs(1), 't0');
    expect(state.tabs).toEqual([freshHomeTab('t0')]);
    expect(reset).toBe('t0');
  });
});

describe('newTab, selectTab and moveTab', () => {
  it('appends an active home tab until the limit', () => {
    const next = addHomeTab(tabs(2), 'n');
    expect(ids(next!)).toEqual(['t0', 't1', 'n']);
    expect(next!.activeId).toBe('n');
    expect(addHomeTab(tabs(MAX_TABS), 'n')).toBeNull();
    expect(MAX_TABS).toBe(32);
  });

  it('selects only tabs that exist', () => {
    expect(selectTab(tabs(3), 't2').activeId).toBe('t2');
    expect(selectTab(tabs(3), 'nope').activeId).toBe('t0');
  });

  it.each([
    [0, 2, ['t1', 't2', 't0']],
    [2, 0, ['t2', 't0', 't1']],
    [1, 1, ['t0', 't1', 't2']],
    [0, 3, ['t0', 't1', 't2']],
    [-1, 0, ['t0', 't1', 't2']],
  ])('moveTab(%i, %i)', (from, to, expected) => {
    expect(ids(moveTab(tabs(3), from, to))).toEqual(expected);
  });
});

describe('shortcuts', () => {
  const press = (key: string, mods: Partial<{ ctrlKey: boolean; metaKey: boolean; shiftKey: boolean }> = { metaKey: true }) => ({
    key,
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    ...mods,
  });
  it.each([
    ['t', press('t'), 3, 1, { kind: 'new' }],
    ['T with ctrl', press('T', { ctrlKey: true }), 3, 1, { kind: 'new' }],
    ['shift T reopens a closed tab', press('T', { ctrlKey: true, shiftKey: true }), 3, 1, { kind: 'reopen' }],
    ['w', press('w'), 3, 1, { kind: 'close', id: 't1' }],
    ['r', press('r', { ctrlKey: true }), 3, 1, { kind: 'reload', id: 't1', bypass: false }],
    ['shift r reloads past the cache', press('R', { ctrlKey: true, shiftKey: true }), 3, 1, { kind: 'reload', id: 't1', bypass: true }],
    ['2', press('2'), 3, 0, { kind: 'select', id: 't1' }],
    ['9 with three tabs', press('9'), 3, 0, null],
    ['tab on the last', press('Tab', { ctrlKey: true }), 3, 2, { kind: 'select', id: 't0' }],
    ['shift tab on the first', press('Tab', { ctrlKey: true, shiftKey: true }), 3, 0, { kind: 'select', id: 't2' }],
    ['page down on the last', press('PageDown', { ctrlKey: true }), 3, 2, { kind: 'select', id: 't0' }],
    ['page up on the first', press('PageUp', { ctrlKey: true }), 3, 0, { kind: 'select', id: 't2' }],
    ['page up in the middle', press('PageUp', { ctrlKey: true }), 3, 1, { kind: 'select', id: 't0' }],
    ['no modifier', press('t', {}), 3, 0, null],
    ['other key', press('k'), 3, 0, null],
    ['l belongs to the address field', press('l'), 3, 0, null],
  ] as [string, ReturnType<typeof press>, number, number, unknown][])('%s', (_n, p, count, active, expected) => {
    expect(shortcutFor(p, tabs(count, active))).toEqual(expected);
  });
});

describe('tabTitle', () => {
  const h = (hit: ResolveHit) => hit;
  it.each([
    [null, 'vorn://Garage.VORN/x', 'Garage'],
    [null, 'vorn://.vorn/', '.vorn'],
    [null, 'https://shop.test:8080/a', 'shop.test'],
    [null, 'https://[broken-address-that-is-long', 'https://[broken-address-'],
    [null, 'garage.vorn/x', 'garage'],
    [null, '/x', '/x'],
    [null, '   ', 'New tab'],
    [h({ kind: 'builtin', page: 'settings', label: 'prefs' }), 'x', 'Settings'],
    [h({ kind: 'local', label: 'lab', origin: 'https://lab' }), 'x', 'lab'],
    [h({ kind: 'gateway', label: 'gw', url: 'https://g/gw/' }), 'x', 'gw'],
    [h({ kind: 'term', label: 'nolt', query: 'gpu', handler: 'nolt', source: 'builtin', description: null, needsPrompt: false }), 'x', 'nolt · prompt'],
    [h({ kind: 'term', label: 'nolt', query: '', handler: 'nolt', source: 'builtin', description: null, needsPrompt: true }), 'x', 'nolt'],
    [h({ kind: 'term_unregistered', label: '', query: '', message: '' }), 'x', 'Unregistered'],
    [h({ kind: 'legacy', url: 'https://Shop.Test/x' }), 'x', 'shop.test'],
    [h({ kind: 'legacy', url: 'not a url' }), 'x', 'Web'],
    [h({ kind: 'not_found', label: '', message: '' }), 'x', 'Not found'],
    [h({ kind: 'not_found', label: 'zz', message: '' }), 'x', 'zz'],
    [h({ kind: 'error', message: 'boom' }), 'x', 'Error'],
  ] as [ResolveHit | null, string, string][])('%j, %j → %j', (hit, input, expected) => {
    expect(tabTitle(hit, input)).toBe(expected);
  });
});

describe('openLink', () => {
  let n = 0;
  const newId = () => `new${++n}`;
  const blank: TabsState = { tabs: [freshHomeTab('h')], activeId: 'h' };

  it('shows the link in the untouched home tab, adding history', () => {
    const plan = planOpenLink(blank, 'vorn:garage', newId);
    expect(plan).toMatchObject({ kind: 'navigate', tabId: 'h', link: 'vorn://garage', pushHistory: true });
  });

  it('gives each of several links arriving together a tab of its own', () => {
    let state = blank;
    const shownIn: string[] = [];
    for (const link of ['vorn://alpha.vorn/', 'vorn://bravo.vorn/', 'vorn://charlie.vorn/']) {
      const plan = planOpenLink(state, link, newId);
      if (plan.kind === 'ignore') throw new Error('ignored');
      state = plan.state;
      shownIn.push(plan.tabId);
    }
    expect(new Set(shownIn).size).toBe(3);
    expect(shownIn[0]).toBe('h');
    expect(state.tabs.map((t) => t.input)).toEqual(['vorn://alpha.vorn/', 'vorn://bravo.vorn/', 'vorn://charlie.vorn/']);
    expect(state.tabs[0]!.history).toEqual(['home']);
  });

  it.each([
    ['a visited tab', { ...freshHomeTab('h'), history: ['home', 'help'], historyIndex: 1 }],
    ['another page', { ...freshHomeTab('h'), input: 'help', displayUrl: 'vorn://help.vorn/' }],
  ] as [string, TabState][])('opens a new loading tab next to %s', (_n, tab) => {
    const plan = planOpenLink({ tabs: [tab], activeId: tab.id }, ' vorn://x ', newId);
    expect(plan.kind).toBe('open');
    if (plan.kind !== 'open') return;
    expect(plan.state.activeId).toBe(plan.tabId);
    expect(plan.state.tabs.at(-1)).toEqual({ id: plan.tabId, title: '…', displayUrl: 'vorn://x', input: 'vorn://x', hit: null, loading: true, history: ['vorn://x'], historyIndex: 0 });
    expect(plan.pushHistory).toBe(false);
  });

  it('reuses the active tab at the limit and ignores empty links', () => {
    expect(planOpenLink(tabs(MAX_TABS, 5), 'vorn://x', newId)).toMatchObject({ kind: 'navigate', tabId: 't5', pushHistory: true });
    expect(planOpenLink(blank, '   ', newId)).toEqual({ kind: 'ignore' });
  });
});
