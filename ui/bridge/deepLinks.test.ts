import { describe, expect, it } from 'vitest';
import { createDeepLinkMemory, listenDeepLinks, mendScheme } from './deepLinks';
import type { DeepLinkSources } from './deepLinks';

describe('mendScheme', () => {
  it.each([
    ['vorn:garage', 'vorn://garage'],
    ['  VORN:Garage/x ', 'vorn://Garage/x'],
    ['vorn://garage', 'vorn://garage'],
    ['vorn:/x', 'vorn:/x'],
    ['vorn:', 'vorn:'],
    ['https://x', 'https://x'],
    ['   ', ''],
  ])('%j → %j', (input, expected) => {
    expect(mendScheme(input)).toBe(expected);
  });
});

describe('deep-link memory', () => {
  function setup() {
    let clock = 10_000;
    const memory = createDeepLinkMemory(() => clock);
    const opened: string[] = [];
    return {
      memory,
      opened,
      at: (ms: number) => (clock = ms),
      accept: (...links: unknown[]) => memory.accept(links, (l) => opened.push(l)),
    };
  }

  it.each([
    ['same link again within 1.5 s', ['vorn://garage'], 1_499, ['vorn://garage'], 1],
    ['same link again after 1.5 s', ['vorn://garage'], 1_500, ['vorn://garage'], 2],
    ['mended and cased variants count as one', ['vorn:Garage'], 100, [' VORN://garage '], 1],
    ['different links', ['vorn://a'], 0, ['vorn://b'], 2],
  ] as [string, string[], number, string[], number][])('%s', (_name, first, gap, second, count) => {
    const t = setup();
    t.at(10_000);
    t.accept(...first);
    t.at(10_000 + gap);
    t.accept(...second);
    expect(t.opened).toHaveLength(count);
  });

  it('ignores other schemes and non-strings, and passes links on as received', () => {
    const t = setup();
    t.accept('https://garage.vorn', 42, null, 'garage', ' vorn:x ');
    expect(t.opened).toEqual([' vorn:x ']);
  });

  it('drops a repeat inside one delivery', () => {
    const t = setup();
    t.accept('vorn://a', 'vorn://a');
    expect(t.opened).toEqual(['vorn://a']);
  });

  it('forgets old entries once it holds more than 32', () => {
    const t = setup();
    t.at(0);
    for (let i = 0; i < 32; i++) t.accept(`vorn://old${i}`);
    expect(t.memory.size()).toBe(32);
    t.at(1_000);
    t.accept('vorn://fresh1');
    expect(t.memory.size()).toBe(33);
    t.at(2_000);
    t.accept('vorn://fresh2');
    expect(t.memory.size()).toBe(2);
    t.accept('vorn://old0');
    expect(t.opened.at(-1)).toBe('vorn://old0');
  });
});

describe('listenDeepLinks', () => {
  function sources(launch: string[] | null | Error) {
    let handler: ((payload: unknown) => void) | null = null;
    let resolveListen: (() => void) | null = null;
    let unlistened = 0;
    const s: DeepLinkSources = {
      launchDeepLinks: () => (launch instanceof Error ? Promise.reject(launch) : Promise.resolve(launch)),
      listen: <T>(_event: string, h: (payload: T) => void) =>
        new Promise<() => void>((resolve) => {
          handler = h as (payload: unknown) => void;
          resolveListen = () => resolve(() => unlistened++);
        }),
    };
    return {
      s,
      emit: (payload: unknown) => handler?.(payload),
      subscribe: () => resolveListen?.(),
      unlistened: () => unlistened,
    };
  }
  const flush = () => new Promise((r) => setTimeout(r, 0));

  it('opens a link that arrives at launch and as an event once', async () => {
    const src = sources(['vorn://garage']);
    const opened: string[] = [];
    const stop = listenDeepLinks((l) => opened.push(l), src.s, createDeepLinkMemory());
    src.subscribe();
    await flush();
    src.emit({ urls: ['vorn:garage', 'vorn://other'] });
    src.emit({});
    expect(opened).toEqual(['vorn://garage', 'vorn://other']);
    stop();
    expect(src.unlistened()).toBe(1);
  });

  const afterCases: { name: string; launch: string[] | null | Error; opened: string[] }[] = [
    { name: 'links', launch: ['vorn://garage', 'vorn://maps'], opened: ['vorn://garage', 'vorn://maps'] },
    { name: 'no links', launch: null, opened: [] },
    { name: 'a failed ask', launch: new Error('no shell'), opened: [] },
  ];
  for (const { name, launch, opened: expected } of afterCases) {
    it(`runs what comes after the launch links once they are open (${name})`, async () => {
      const src = sources(launch);
      const seen: string[] = [];
      listenDeepLinks(
        (l) => seen.push(l),
        src.s,
        createDeepLinkMemory(),
        () => seen.push('after'),
      );
      await flush();
      expect(seen).toEqual([...expected, 'after']);
    });
  }

  it('runs nothing after the launch links once stopped', async () => {
    const src = sources(['vorn://garage']);
    let after = 0;
    const stop = listenDeepLinks(
      () => undefined,
      src.s,
      createDeepLinkMemory(),
      () => after++,
    );
    stop();
    await flush();
    expect(after).toBe(0);
  });

  it('ends a subscription that arrives after it was stopped', async () => {
    const src = sources(new Error('no shell'));
    const stop = listenDeepLinks(() => undefined, src.s, createDeepLinkMemory());
    stop();
    src.subscribe();
    await flush();
    expect(src.unlistened()).toBe(1);
  });
});
