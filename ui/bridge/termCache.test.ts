import { describe, expect, it } from 'vitest';
import { createTermCache, TERM_CACHE_MS } from './termCache';
import type { TermRecord } from './types';

const record = (term: string): TermRecord => ({ term, handler: 'prompt', description: null, source: 'nolt', origin: null });

function setup(load: () => Promise<TermRecord[]>) {
  let clock = 1_000;
  let calls = 0;
  const cache = createTermCache(
    () => {
      calls++;
      return load();
    },
    () => clock,
  );
  return { cache, advance: (ms: number) => (clock += ms), calls: () => calls };
}

describe('term cache', () => {
  it.each([
    [0, 1],
    [TERM_CACHE_MS - 1, 1],
    [TERM_CACHE_MS, 2],
    [TERM_CACHE_MS * 3, 2],
  ])('a second read %i ms after filling makes %i calls in all', async (gap, calls) => {
    const t = setup(async () => [record('Garage')]);
    await t.cache.read();
    t.advance(gap);
    const map = await t.cache.read();
    expect(t.calls()).toBe(calls);
    expect([...map.keys()]).toEqual(['garage']);
  });

  it('shares one fill among readers that arrive while it runs', async () => {
    const t = setup(async () => [record('a')]);
    const maps = await Promise.all(Array.from({ length: 50 }, () => t.cache.read()));
    expect(t.calls()).toBe(1);
    expect(new Set(maps).size).toBe(1);
  });

  it('holds the built-in term alone when the list cannot be had, and keeps that for 30 s', async () => {
    const t = setup(async () => {
      throw new Error('down');
    });
    const map = await t.cache.read();
    expect([...map.values()]).toEqual([{ term: 'nolt', handler: 'nolt', description: 'Search the public nolt registry', source: 'builtin', origin: null }]);
    t.advance(10);
    await t.cache.read();
    expect(t.calls()).toBe(1);
  });
});
