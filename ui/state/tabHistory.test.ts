import { describe, expect, it } from 'vitest';
import type { NavigateResult } from '../bridge/types';
import { freshHomeTab } from './tabs';
import type { TabState } from './tabState';
import { applyNavigationFailure, applyNavigationResult, historyStep } from './tabHistory';
import type { NavigateOptions } from './tabHistory';

const visited: TabState = { ...freshHomeTab('t'), history: ['home', 'registry', 'help'], historyIndex: 1, loading: true };
const result: NavigateResult = {
  input: 'garage',
  url: { scheme: 'vorn', label: 'garage', host: 'garage.vorn', path: '/', query: null, fragment: null, display: 'vorn://garage.vorn/' },
  hit: { kind: 'not_found', label: 'garage', message: 'm' },
  error: null,
};

describe('applyNavigationResult', () => {
  it.each([
    ['new entry drops the forward entries', {}, ['home', 'registry', 'garage'], 2],
    ['no new entry', { pushHistory: false }, ['home', 'registry', 'help'], 1],
    ['history index given', { pushHistory: false, historyIndex: 2 }, ['home', 'registry', 'help'], 2],
    ['index wins over push', { pushHistory: true, historyIndex: 0 }, ['home', 'registry', 'help'], 0],
  ] as [string, NavigateOptions, string[], number][])('%s', (_n, options, history, index) => {
    const tab = applyNavigationResult(visited, 'garage', result, options);
    expect(tab).toEqual({
      id: 't',
      title: 'garage',
      displayUrl: 'vorn://garage.vorn/',
      input: 'garage',
      hit: result.hit,
      loading: false,
      history,
      historyIndex: index,
    });
  });

  it('shows the input when the result has no address', () => {
    const tab = applyNavigationResult(visited, 'a.b', { ...result, url: null, hit: { kind: 'error', message: 'x' } }, {});
    expect(tab.displayUrl).toBe('a.b');
    expect(tab.title).toBe('Error');
  });

  it('keeps history and address when everything failed', () => {
    const tab = applyNavigationFailure(visited);
    expect(tab).toEqual({ ...visited, loading: false, hit: { kind: 'error', message: 'Navigation failed' }, title: 'Error' });
  });
});

describe('historyStep', () => {
  const at = (i: number): TabState => ({ ...visited, historyIndex: i });
  it.each([
    ['back', 1, { input: 'home', options: { tabId: 't', pushHistory: false, historyIndex: 0 } }],
    ['back', 0, null],
    ['forward', 1, { input: 'help', options: { tabId: 't', pushHistory: false, historyIndex: 2 } }],
    ['forward', 2, null],
    ['reload', 2, { input: 'help', options: { tabId: 't', pushHistory: false } }],
  ] as const)('%s from %i', (move, index, expected) => {
    expect(historyStep(at(index), move)).toEqual(expected);
  });

  it('back twice then a new navigation discards the later entries', () => {
    let tab: TabState = { ...visited, historyIndex: 2 };
    for (let i = 0; i < 2; i++) {
      const step = historyStep(tab, 'back')!;
      tab = applyNavigationResult(tab, step.input, result, step.options);
    }
    expect(tab.history).toEqual(['home', 'registry', 'help']);
    expect(tab.historyIndex).toBe(0);
    tab = applyNavigationResult(tab, 'status', result, {});
    expect(tab.history).toEqual(['home', 'status']);
  });
});
