import { readFileSync } from 'node:fs';
import { describe, expect, it, vi } from 'vitest';
import { checkLiveTabs, DEFAULT_LIVE_TABS, liveTabsStore } from './liveLimit';

// The rule shared with the backend's check_live_realm_tabs.
interface CountCase {
  input: string;
  expect?: number;
  error?: string;
  why: string;
}

const cases = (JSON.parse(readFileSync(new URL('../../tests/cases/live_tabs.json', import.meta.url), 'utf8')) as { counts: CountCase[] }).counts;

describe('checkLiveTabs', () => {
  it.each(cases)('$why', (c) => {
    expect(c.expect === undefined).not.toBe(c.error === undefined);
    const checked = checkLiveTabs(c.input);
    expect(checked).toEqual(c.expect !== undefined ? { ok: true, value: c.expect } : { ok: false, error: c.error });
  });

  it('takes the default', () => {
    expect(checkLiveTabs(String(DEFAULT_LIVE_TABS))).toEqual({ ok: true, value: DEFAULT_LIVE_TABS });
  });
});

describe('liveTabsStore', () => {
  it('tells its listeners of a change within the range only', () => {
    const store = liveTabsStore(4);
    const heard = vi.fn();
    const stop = store.subscribe(heard);
    for (const count of [0, 33, 2.5, Number.NaN, 4, 2]) store.set(count);
    expect(heard.mock.calls).toEqual([[2]]);
    expect(store.get()).toBe(2);
    stop();
    store.set(3);
    expect(heard).toHaveBeenCalledTimes(1);
  });
});
