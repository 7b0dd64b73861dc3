import { describe, expect, it } from 'vitest';
import type { NavigateResult, ResolveHit } from '../bridge/types';
import { createVisitHistory, HISTORY_KEY, HISTORY_LIMIT, parseHistory, visitOf, withVisit } from './history';
import type { Visit } from './history';

const visit = (input: string): Visit => ({ input, address: `vorn://${input}.vorn/` });
const inputs = (list: readonly Visit[]) => list.map((v) => v.input);

describe('withVisit', () => {
  it.each<[string, string[], string, string[]]>([
    ['puts the newest first', ['b', 'a'], 'c', ['c', 'b', 'a']],
    ['moves a repeated input to the front', ['c', 'b', 'a'], 'b', ['b', 'c', 'a']],
    ['into an empty list', [], 'a', ['a']],
  ])('%s', (_name, before, added, after) => {
    expect(inputs(withVisit(before.map(visit), visit(added)))).toEqual(after);
  });

  it(`keeps at most ${HISTORY_LIMIT}, dropping the oldest`, () => {
    let list: Visit[] = [];
    for (let i = 0; i < HISTORY_LIMIT + 20; i++) list = withVisit(list, visit(`r${i}`));
    expect(list).toHaveLength(HISTORY_LIMIT);
    expect(list[0]!.input).toBe(`r${HISTORY_LIMIT + 19}`);
    expect(list[HISTORY_LIMIT - 1]!.input).toBe('r20');
    // a repeat of the oldest survivor does not push anything else out
    expect(inputs(withVisit(list, visit('r20'))).slice(0, 2)).toEqual(['r20', `r${HISTORY_LIMIT + 19}`]);
  });
});

describe('parseHistory', () => {
  it.each<[string, string | null, string[]]>([
    ['nothing stored', null, []],
    ['not JSON', '{oops', []],
    ['not a list', '{"input":"a","address":"b"}', []],
    ['skips entries of the wrong shape and repeats', '[{"input":"a","address":"x"},{"input":1},null,"b",{"input":"a","address":"y"},{"input":"c","address":"z"}]', ['a', 'c']],
  ])('%s', (_name, text, expected) => {
    expect(inputs(parseHistory(text))).toEqual(expected);
  });

  it('cuts a list that grew beyond the limit elsewhere', () => {
    const long = JSON.stringify(Array.from({ length: HISTORY_LIMIT + 5 }, (_, i) => visit(`r${i}`)));
    expect(parseHistory(long)).toHaveLength(HISTORY_LIMIT);
  });
});

describe('visitOf', () => {
  const result = (hit: ResolveHit, display: string | null): NavigateResult => ({
    input: 'x',
    url: display === null ? null : { scheme: 'vorn', label: 'x', host: 'x.vorn', path: '/', query: null, fragment: null, display },
    hit,
    error: null,
  });
  const found = result({ kind: 'builtin', page: 'help', label: 'help' }, 'vorn://help.vorn/');

  it.each([
    ['a typed address', 'help', found, {}, { input: 'help', address: 'vorn://help.vorn/' }],
    ['not found is still an address', 'zz', result({ kind: 'not_found', label: 'zz', message: 'm' }, 'vorn://zz.vorn/'), {}, { input: 'zz', address: 'vorn://zz.vorn/' }],
    ['an invalid address', 'a.b', result({ kind: 'error', message: 'invalid VORN name: a.b' }, null), {}, null],
    ['moving back or forward', 'help', found, { historyIndex: 0 }, null],
    ['reload and the start-up home', 'help', found, { pushHistory: false }, null],
  ])('%s', (_name, input, navigated, options, expected) => {
    expect(visitOf(input, navigated, options)).toEqual(expected);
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

  it('reads earlier runs, writes every visit through and clears', () => {
    const storage = memoryStorage({ [HISTORY_KEY]: JSON.stringify([visit('old')]) });
    const history = createVisitHistory(() => storage);
    history.record(visit('new'));
    expect(inputs(history.read())).toEqual(['new', 'old']);
    expect(inputs(parseHistory(storage.data.get(HISTORY_KEY)!))).toEqual(['new', 'old']);
    // A second page, a later run: it sees what the first one stored.
    expect(inputs(createVisitHistory(() => storage).read())).toEqual(['new', 'old']);
    history.clear();
    expect(history.read()).toEqual([]);
    expect(storage.data.has(HISTORY_KEY)).toBe(false);
  });

  it('keeps working in memory when storage refuses or is missing', () => {
    for (const storage of [memoryStorage({}, true), null]) {
      const history = createVisitHistory(() => storage);
      history.record(visit('a'));
      history.record(visit('b'));
      expect(inputs(history.read())).toEqual(['b', 'a']);
    }
  });
});
