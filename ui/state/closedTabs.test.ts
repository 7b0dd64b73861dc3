import { describe, expect, it } from 'vitest';
import { MAX_CLOSED_TABS, noteClosed, reopenClosed } from './closedTabs';
import type { ClosedTab } from './closedTabs';
import { freshHomeTab, MAX_TABS } from './tabs';
import type { TabsState } from './tabs';
import type { TabState } from './tabState';

const visited = (id: string, pages: string[], index = pages.length - 1): TabState => ({
  ...freshHomeTab(id),
  title: pages[index]!,
  input: pages[index]!,
  history: pages,
  historyIndex: index,
});

describe('the closed-tab stack', () => {
  it('reopens the newest closed tab first, each in its place, with its history and position', () => {
    const a = visited('a', ['home']);
    const b = visited('b', ['home', 'settings', 'help'], 1);
    const c = visited('c', ['home', 'registry']);
    let stack: ClosedTab[] = [];
    // Close b (second), then c (now second too).
    stack = noteClosed(stack, b, 1);
    stack = noteClosed(stack, c, 1);
    let state: TabsState = { tabs: [a], activeId: 'a' };

    const first = reopenClosed(state, stack, 'c2')!;
    expect(first.state.tabs.map((t) => t.id)).toEqual(['a', 'c2']);
    expect(first.state.activeId).toBe('c2');
    expect(first.state.tabs[1]).toMatchObject({ title: 'registry', history: ['home', 'registry'], historyIndex: 1, dormant: true });
    state = first.state;

    const second = reopenClosed(state, first.stack, 'b2')!;
    expect(second.state.tabs.map((t) => t.id)).toEqual(['a', 'b2', 'c2']);
    expect(second.state.tabs[1]).toMatchObject({ history: ['home', 'settings', 'help'], historyIndex: 1 });
    expect(second.stack).toEqual([]);
    expect(reopenClosed(second.state, second.stack, 'x')).toBeNull();
  });

  it('puts a tab whose place is gone at the end', () => {
    const stack = noteClosed([], visited('z', ['home', 'help']), 7);
    const back = reopenClosed({ tabs: [freshHomeTab('a')], activeId: 'a' }, stack, 'z2')!;
    expect(back.state.tabs.map((t) => t.id)).toEqual(['a', 'z2']);
  });

  it(`keeps the newest ${MAX_CLOSED_TABS} and reopens nothing past the tab limit`, () => {
    let stack: ClosedTab[] = [];
    for (let i = 0; i < MAX_CLOSED_TABS + 5; i++) stack = noteClosed(stack, visited(`t${i}`, ['home', `p${i}`]), 0);
    expect(stack).toHaveLength(MAX_CLOSED_TABS);
    expect(stack[0]!.tab.input).toBe('p5');
    expect(stack[stack.length - 1]!.tab.input).toBe(`p${MAX_CLOSED_TABS + 4}`);
    const full: TabsState = { tabs: Array.from({ length: MAX_TABS }, (_, i) => freshHomeTab(`f${i}`)), activeId: 'f0' };
    expect(reopenClosed(full, stack, 'x')).toBeNull();
  });
});
