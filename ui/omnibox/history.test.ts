import { describe, expect, it } from 'vitest';
import type { NavigateResult, ResolveHit } from '../bridge/types';
import { createVisitHistory, HISTORY_KEY, HISTORY_LIMIT, HISTORY_MAX_BYTES, HISTORY_OPTIONS_KEY, historyChangeOf, MAX_ENTRY_CHARS, parseHistory, fitHistory, withVisit } from './history';
import type { Arrival, Visit } from './history';

const arrival = (input: string, address = `vorn://${input}.vorn/`): Arrival => ({ input, address });
const visit = (input: string, count = 1, last = 1000): Visit => ({ ...arrival(input), count, last });
const inputs = (list: readonly Visit[]) => list.map((v) => v.input);

describe('withVisit', () => {
  it.each<[string, Visit[], Arrival, Visit[]]>([
    ['puts a new place first', [visit('b'), visit('a')], arrival('c'), [{ ...visit('c'), last: 5 }, visit('b'), visit('a')]],
    ['counts a repeat and moves it to the front', [visit('c'), visit('b', 2), visit('a')], arrival('b'), [{ ...visit('b', 3), last: 5 }, visit('c'), visit('a')]],
    [
      'one entry per place: another input for the same address takes over its entry',
      [visit('x'), visit('maps', 4)],
      arrival('vorn:maps', 'vorn://maps.vorn/'),
      [{ input: 'vorn:maps', address: 'vorn://maps.vorn/', count: 5, last: 5 }, visit('x')],
    ],
    ['into an empty list', [], arrival('a'), [{ ...visit('a'), last: 5 }]],
  ])('%s', (_name, before, added, after) => {
    expect(withVisit(before, added, 5)).toEqual(after);
  });

  it(`keeps at most ${HISTORY_LIMIT}, dropping the oldest`, () => {
    let list: Visit[] = [];
    for (let i = 0; i < HISTORY_LIMIT + 20; i++) list = withVisit(list, arrival(`r${i}`), i);
    expect(list).toHaveLength(HISTORY_LIMIT);
    expect(list[0]!.input).toBe(`r${HISTORY_LIMIT + 19}`);
    expect(list[HISTORY_LIMIT - 1]!.input).toBe('r20');
    // a repeat of the oldest survivor does not push anything else out
    expect(inputs(withVisit(list, arrival('r20'), 0)).slice(0, 2)).toEqual(['r20', `r${HISTORY_LIMIT + 19}`]);
    expect(withVisit(list, arrival('r20'), 0)).toHaveLength(HISTORY_LIMIT);
  });
});

describe('parseHistory', () => {
  it.each<[string, string | null, Visit[]]>([
    ['nothing stored', null, []],
    ['not JSON', '{oops', []],
    ['not a list', '{"input":"a","address":"b"}', []],
    [
      'entries of the older format read as one visit at an unknown time',
      '[{"input":"a","address":"vorn://a.vorn/"},{"input":"b","address":"vorn://b.vorn/"}]',
      [
        { input: 'a', address: 'vorn://a.vorn/', count: 1, last: 0 },
        { input: 'b', address: 'vorn://b.vorn/', count: 1, last: 0 },
      ],
    ],
    ['counts and times are kept', '[{"input":"a","address":"vorn://a.vorn/","count":7,"last":1700000000000}]', [visit('a', 7, 1700000000000)]],
    [
      'nonsense counts and times read as one visit at an unknown time',
      '[{"input":"a","address":"vorn://a.vorn/","count":-3,"last":"yesterday"},{"input":"b","address":"vorn://b.vorn/","count":1.5,"last":null}]',
      [visit('a', 1, 0), visit('b', 1, 0)],
    ],
    [
      'older lists kept one entry per input: one place read twice becomes one entry',
      '[{"input":"maps","address":"vorn://maps.vorn/","count":2,"last":50},{"input":"vorn:maps","address":"vorn://maps.vorn/","count":3,"last":90}]',
      [{ input: 'maps', address: 'vorn://maps.vorn/', count: 5, last: 90 }],
    ],
    [
      'skips entries of the wrong shape',
      '[{"input":"a","address":"vorn://a.vorn/"},{"input":1},null,"b",{"input":"c"},{"input":"c","address":"vorn://c.vorn/"}]',
      [visit('a', 1, 0), visit('c', 1, 0)],
    ],
    ['skips an entry beyond the length cap, stored before there was one', JSON.stringify([{ input: 'x'.repeat(MAX_ENTRY_CHARS + 1), address: 'vorn://x.vorn/' }, arrival('ok')]), [visit('ok', 1, 0)]],
  ])('%s', (_name, text, expected) => {
    expect(parseHistory(text)).toEqual(expected);
  });

  it('cuts a list that grew beyond the limit elsewhere', () => {
    const long = JSON.stringify(Array.from({ length: HISTORY_LIMIT + 5 }, (_, i) => visit(`r${i}`)));
    const list = parseHistory(long);
    expect(list).toHaveLength(HISTORY_LIMIT);
    expect(list.at(-1)!.input).toBe(`r${HISTORY_LIMIT - 1}`);
  });
});

describe('fitHistory', () => {
  it('writes what parseHistory reads, and the same list when it fits', () => {
    const list = [visit('a', 3, 10), visit('é→', 1, 0)];
    const fitted = fitHistory(list);
    expect(fitted.list).toBe(list);
    expect(parseHistory(fitted.text)).toEqual(list);
    expect(fitHistory([]).text).toBe('[]');
  });

  it.each([
    ['ASCII', 'a'],
    ['two-byte characters', 'é'],
    ['three-byte characters', '→'],
    ['four-byte characters', '🚗'],
  ])('keeps the stored text under the byte cap, dropping the oldest (%s)', (_name, ch) => {
    const list = Array.from({ length: 40 }, (_, i) => visit(`${i}-${ch.repeat(100)}`));
    const max = 4096;
    const { list: fitted, text } = fitHistory(list, max);
    expect(new TextEncoder().encode(text).length).toBeLessThanOrEqual(max);
    const kept = parseHistory(text);
    expect(fitted).toEqual(kept);
    expect(kept.length).toBeGreaterThan(0);
    expect(kept.length).toBeLessThan(list.length);
    // the newest are the ones kept, and one more would not have fit
    expect(kept).toEqual(list.slice(0, kept.length));
    expect(new TextEncoder().encode(fitHistory(list.slice(0, kept.length + 1), Infinity).text).length).toBeGreaterThan(max);
  });
});

describe('historyChangeOf', () => {
  const result = (hit: ResolveHit, display: string | null): NavigateResult => ({
    input: 'x',
    url: display === null ? null : { scheme: 'vorn', label: 'x', host: 'x.vorn', path: '/', query: null, fragment: null, display },
    hit,
    error: null,
  });
  const found = result({ kind: 'builtin', page: 'help', label: 'help' }, 'vorn://help.vorn/');

  it.each([
    ['a typed address is recorded by the address it showed', 'help', found, {}, { kind: 'record', arrival: { input: 'help', address: 'vorn://help.vorn/' } }],
    [
      'a web address without a vorn address is recorded as typed',
      'https://x.org',
      result({ kind: 'legacy', url: 'https://x.org' } as ResolveHit, null),
      {},
      { kind: 'record', arrival: { input: 'https://x.org', address: 'https://x.org' } },
    ],
    ['not found is forgotten', 'zz', result({ kind: 'not_found', label: 'zz', message: 'm' }, 'vorn://zz.vorn/'), {}, { kind: 'forget', address: 'vorn://zz.vorn/' }],
    [
      'an unregistered term is forgotten',
      'goog -> x',
      result({ kind: 'term_unregistered', label: 'goog', query: 'x' } as ResolveHit, 'vorn://goog.vorn/?q=x'),
      {},
      { kind: 'forget', address: 'vorn://goog.vorn/?q=x' },
    ],
    ['an invalid address has no place to forget', 'a.b', result({ kind: 'error', message: 'invalid VORN name: a.b' }, null), {}, { kind: 'none' }],
    ['moving back or forward', 'help', found, { historyIndex: 0 }, { kind: 'none' }],
    ['reload and the start-up home', 'help', found, { pushHistory: false }, { kind: 'none' }],
  ])('%s', (_name, input, navigated, options, expected) => {
    expect(historyChangeOf(input, navigated, options)).toEqual(expected);
  });
});

describe('createVisitHistory', () => {
  function memoryStorage(initial: Record<string, string> = {}, refuse = false) {
    const data = new Map(Object.entries(initial));
    return {
      data,
      getItem: (k: string) => data.get(k) ?? null,
      setItem: (k: string, v: string) => {
        if (refuse) throw new DOMException('full', 'QuotaExceededError');
        data.set(k, v);
      },
      removeItem: (k: string) => void data.delete(k),
    };
  }
  let clock = 0;
  const now = () => ++clock;

  it('reads earlier runs, writes every visit through, forgets and clears', () => {
    const storage = memoryStorage({ [HISTORY_KEY]: JSON.stringify([{ input: 'old', address: 'vorn://old.vorn/' }]) });
    const history = createVisitHistory({ storage: () => storage, now });
    history.record(arrival('new'));
    history.record(arrival('old'));
    expect(history.read().map((v) => [v.input, v.count])).toEqual([
      ['old', 2],
      ['new', 1],
    ]);
    expect(parseHistory(storage.data.get(HISTORY_KEY)!)).toEqual(history.read());
    // A second page, a later run: it sees what the first one stored.
    expect(createVisitHistory({ storage: () => storage }).read()).toEqual(history.read());
    history.forget('vorn://old.vorn/');
    expect(inputs(history.read())).toEqual(['new']);
    expect(inputs(parseHistory(storage.data.get(HISTORY_KEY)!))).toEqual(['new']);
    history.clear();
    expect(history.read()).toEqual([]);
    expect(storage.data.has(HISTORY_KEY)).toBe(false);
  });

  it('hands out a new list with every change, and the same one otherwise', () => {
    const history = createVisitHistory({ storage: () => null, now });
    const first = history.read();
    expect(history.read()).toBe(first);
    history.record(arrival('a'));
    const second = history.read();
    expect(second).not.toBe(first);
    history.forget('vorn://nowhere.vorn/');
    expect(history.read()).toBe(second);
  });

  it.each<[string, Arrival, boolean]>([
    ['an entry at the cap', arrival('x'.repeat(MAX_ENTRY_CHARS - 20)), true],
    ['a deep link of 100,000 characters', arrival('vorn://maps.vorn/?q=' + 'a'.repeat(100_000), 'vorn://maps.vorn/?q=' + 'a'.repeat(100_000)), false],
    ['a short input whose address is too long', arrival('maps -> long', 'vorn://maps.vorn/?q=' + 'b'.repeat(MAX_ENTRY_CHARS)), false],
  ])('records %s only within the length cap', (_name, added, kept) => {
    const storage = memoryStorage();
    const history = createVisitHistory({ storage: () => storage, now });
    history.record(added);
    expect(history.read().length).toBe(kept ? 1 : 0);
    expect(storage.data.has(HISTORY_KEY)).toBe(kept);
  });

  it('keeps the stored history under its byte cap however long the entries', () => {
    const storage = memoryStorage();
    const history = createVisitHistory({ storage: () => storage, now });
    for (let i = 0; i < HISTORY_LIMIT; i++) history.record(arrival(`${i} ${'→'.repeat(MAX_ENTRY_CHARS - 10)}`, `vorn://r.vorn/?q=${i}`));
    const stored = storage.data.get(HISTORY_KEY)!;
    expect(new TextEncoder().encode(stored).length).toBeLessThanOrEqual(HISTORY_MAX_BYTES);
    expect(parseHistory(stored)[0]!.address).toBe(`vorn://r.vorn/?q=${HISTORY_LIMIT - 1}`);
    // memory holds what was stored, so this run suggests what the next one will
    expect(history.read()).toEqual(parseHistory(stored));
  });

  it('keeps prompts out when the option says so, and remembers the option', () => {
    const storage = memoryStorage();
    const history = createVisitHistory({ storage: () => storage, now });
    expect(history.options()).toEqual({ recordPrompts: true });
    history.setOptions({ recordPrompts: false });
    history.record(arrival('maps -> my test results', 'vorn://maps.vorn/?q=my%20test%20results'));
    history.record(arrival('maps'));
    expect(inputs(history.read())).toEqual(['maps']);
    expect(JSON.parse(storage.data.get(HISTORY_OPTIONS_KEY)!)).toEqual({ recordPrompts: false });
    expect(createVisitHistory({ storage: () => storage }).options()).toEqual({ recordPrompts: false });
    history.setOptions({ recordPrompts: true });
    history.record(arrival('maps -> harbour', 'vorn://maps.vorn/?q=harbour'));
    expect(inputs(history.read())).toEqual(['maps -> harbour', 'maps']);
  });

  it('note applies what a navigation did', () => {
    const history = createVisitHistory({ storage: () => null, now });
    history.note({ kind: 'record', arrival: arrival('zz') });
    history.note({ kind: 'record', arrival: arrival('ok') });
    history.note({ kind: 'none' });
    expect(inputs(history.read())).toEqual(['ok', 'zz']);
    history.note({ kind: 'forget', address: 'vorn://zz.vorn/' });
    expect(inputs(history.read())).toEqual(['ok']);
  });

  it('keeps working in memory when storage refuses or is missing', () => {
    for (const storage of [memoryStorage({}, true), null]) {
      const history = createVisitHistory({ storage: () => storage, now });
      history.record(arrival('a'));
      history.record(arrival('b'));
      history.setOptions({ recordPrompts: false });
      expect(inputs(history.read())).toEqual(['b', 'a']);
      expect(history.options()).toEqual({ recordPrompts: false });
    }
  });
});
