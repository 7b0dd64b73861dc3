import { describe, expect, it } from 'vitest';
import type { ContentEntry, HistoryEntry } from '../content/history';
import { createStartGate, keptTab, MAX_KEPT_ENTRIES, MAX_KEPT_TEXT_BYTES, SESSION_VERSION, sessionOf, tabsFromSession, withRestored } from './session';
import { freshHomeTab, MAX_TABS } from './tabs';
import type { TabsState } from './tabs';
import type { TabState } from './tabState';

const page = (url: string, title = 'Atlas'): ContentEntry => ({
  kind: 'content',
  label: 'atlas',
  base: 'http://127.0.0.1:9/gw/atlas/',
  gateway: 'http://127.0.0.1:9/gw/',
  url,
  display: 'vorn://atlas.vorn/',
  title,
});

function contentTab(id: string): TabState {
  return {
    id,
    title: 'Atlas',
    displayUrl: 'vorn://atlas.vorn/',
    input: 'atlas',
    hit: { kind: 'gateway', label: 'atlas', url: 'http://127.0.0.1:9/gw/atlas/' },
    loading: true,
    history: ['atlas', page('http://127.0.0.1:9/gw/atlas/'), page('http://127.0.0.1:9/gw/atlas/a.html', 'A')],
    historyIndex: 2,
    content: { label: 'atlas', phase: 'shown', awaiting: false, message: '' },
  };
}

function settingsTab(id: string): TabState {
  return {
    ...freshHomeTab(id),
    title: 'Settings',
    displayUrl: 'vorn://settings.vorn/',
    input: 'settings',
    hit: { kind: 'builtin', page: 'settings', label: 'settings' },
    history: ['home', 'settings'],
    historyIndex: 1,
  };
}

const window3: TabsState = { tabs: [freshHomeTab('a'), contentTab('b'), settingsTab('c')], activeId: 'c' };
let n = 0;
const newId = () => `new-${++n}`;

describe('what is kept', () => {
  it('keeps each tab without its content view, ids or loading, and the active tab by place', () => {
    const doc = sessionOf(window3);
    expect(doc.version).toBe(SESSION_VERSION);
    expect(doc.active).toBe(2);
    expect(doc.tabs[1]).toEqual({
      title: 'Atlas',
      displayUrl: 'vorn://atlas.vorn/',
      input: 'atlas',
      history: contentTab('b').history,
      historyIndex: 2,
    });
    expect(JSON.stringify(doc)).not.toContain('"id"');
    expect(JSON.stringify(doc)).not.toContain('phase');
  });

  it('keeps at most MAX_TABS tabs', () => {
    const many: TabsState = { tabs: Array.from({ length: MAX_TABS + 3 }, (_, i) => freshHomeTab(`t${i}`)), activeId: 't0' };
    expect(sessionOf(many).tabs).toHaveLength(MAX_TABS);
  });

  it.each([
    ['at the start', 0, 0, 0],
    ['in the middle', 60, 35, 25],
    ['at the end', 119, 70, 49],
  ])('keeps the %s of a long history around the current entry', (_name, index, firstKept, keptIndex) => {
    const history: HistoryEntry[] = Array.from({ length: 120 }, (_, i) => `p${i}`);
    const kept = keptTab({ ...freshHomeTab('x'), history, historyIndex: index });
    expect(kept.history).toHaveLength(MAX_KEPT_ENTRIES);
    expect(kept.history[0]).toBe(`p${firstKept}`);
    expect(kept.historyIndex).toBe(keptIndex);
    expect(kept.history[kept.historyIndex]).toBe(`p${index}`);
  });

  it('cuts a long title within the byte bound and drops an entry whose address is too long', () => {
    const long = 'é'.repeat(MAX_KEPT_TEXT_BYTES);
    const tab: TabState = {
      ...contentTab('x'),
      title: long,
      history: ['atlas', page(`http://127.0.0.1:9/gw/atlas/${'x'.repeat(MAX_KEPT_TEXT_BYTES)}`), page('http://127.0.0.1:9/gw/atlas/b', long)],
      historyIndex: 2,
    };
    const kept = keptTab(tab);
    expect(new TextEncoder().encode(kept.title).length).toBeLessThanOrEqual(MAX_KEPT_TEXT_BYTES);
    expect(kept.title.startsWith('éé')).toBe(true);
    expect(kept.history).toHaveLength(2);
    expect(kept.historyIndex).toBe(1);
    expect((kept.history[1] as ContentEntry).url).toBe('http://127.0.0.1:9/gw/atlas/b');
  });
});

describe('restoring', () => {
  it('brings back every tab dormant, the active one by place, content tabs showing their realm page', () => {
    const back = tabsFromSession(JSON.parse(JSON.stringify(sessionOf(window3))), newId)!;
    expect(back.tabs.map((t) => t.title)).toEqual(['Home', 'Atlas', 'Settings']);
    expect(back.activeId).toBe(back.tabs[2]!.id);
    expect(back.tabs.every((t) => t.dormant === true && t.loading === false && !t.content)).toBe(true);
    expect(back.tabs[1]!.hit).toEqual({ kind: 'gateway', label: 'atlas', url: 'http://127.0.0.1:9/gw/atlas/' });
    expect(back.tabs[1]!.history).toEqual(contentTab('b').history);
    expect(back.tabs[2]!.hit).toBeNull();
    expect(back.tabs[2]!.history).toEqual(['home', 'settings']);
    expect(new Set(back.tabs.map((t) => t.id)).size).toBe(3);
  });

  const good = () => JSON.parse(JSON.stringify(sessionOf(window3))) as Record<string, unknown> & { tabs: Record<string, unknown>[] };
  it.each([
    ['not an object', () => 'tabs'],
    ['another version', () => ({ ...good(), version: 2 })],
    ['no tabs', () => ({ ...good(), tabs: [] })],
    [
      'a tab without history',
      () => {
        const d = good();
        d.tabs[0] = { ...d.tabs[0], history: [] };
        return d;
      },
    ],
    [
      'an index outside the history',
      () => {
        const d = good();
        d.tabs[0] = { ...d.tabs[0], historyIndex: 4 };
        return d;
      },
    ],
    [
      'an entry of another shape',
      () => {
        const d = good();
        d.tabs[1] = { ...d.tabs[1], history: [{ kind: 'content', label: 'atlas' }] };
        return d;
      },
    ],
  ])('reads %s as no tabs', (_name, make) => {
    expect(tabsFromSession(make(), newId)).toBeNull();
  });

  it('takes the first tab when the active place is outside the list', () => {
    const back = tabsFromSession({ ...sessionOf(window3), active: 9 }, newId)!;
    expect(back.activeId).toBe(back.tabs[0]!.id);
  });
});

describe('restoring after the user has begun', () => {
  const restored: TabsState = { tabs: [freshHomeTab('r1'), settingsTab('r2')], activeId: 'r2' };
  const ids = (t: TabsState) => [t.tabs.map((tab) => tab.id), t.activeId];
  it.each<[string, TabsState, (string | string[])[]]>([
    ['nothing done: the kept tabs alone', { tabs: [freshHomeTab('s')], activeId: 's' }, [['r1', 'r2'], 'r2']],
    ['a tab opened on the first frame stays, and active', { tabs: [freshHomeTab('s'), freshHomeTab('n')], activeId: 'n' }, [['r1', 'r2', 'n'], 'n']],
    ['the start tab, gone elsewhere, stays', { tabs: [{ ...settingsTab('s') }], activeId: 's' }, [['r1', 'r2', 's'], 's']],
    ['a new tab behind the start tab stays; the kept active one stays active', { tabs: [freshHomeTab('s'), freshHomeTab('n')], activeId: 's' }, [['r1', 'r2', 'n'], 'r2']],
  ])('%s', (_name, now, expected) => {
    expect(ids(withRestored(restored, now, 's'))).toEqual(expected);
  });

  it("gives the user's tabs their room first", () => {
    const full: TabsState = { tabs: Array.from({ length: MAX_TABS }, (_, i) => freshHomeTab(`r${i}`)), activeId: 'r0' };
    const merged = withRestored(full, { tabs: [freshHomeTab('s'), freshHomeTab('n')], activeId: 'n' }, 's');
    expect(merged.tabs).toHaveLength(MAX_TABS);
    expect(merged.tabs.at(-1)!.id).toBe('n');
    expect(merged.activeId).toBe('n');
  });
});

describe('the start gate', () => {
  it('holds tasks until opened, runs them in order, then runs new ones at once', () => {
    const gate = createStartGate();
    const ran: string[] = [];
    gate.run(() => ran.push('link'));
    gate.run(() => ran.push('keys'));
    expect(ran).toEqual([]);
    gate.open();
    expect(ran).toEqual(['link', 'keys']);
    gate.run(() => ran.push('later'));
    expect(ran).toEqual(['link', 'keys', 'later']);
  });
});
