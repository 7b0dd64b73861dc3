import { describe, expect, it } from 'vitest';
import { applyCommitted, applyReport, contentStep, currentContent, reloadContent, shownContentTab, startContent, stopLoading, waitForContent } from './history';
import type { Committed, ContentEntry, ContentPhase, ContentTab, HistoryEntry, HistoryMove, TabReport } from './history';
import type { ContentTarget } from './target';

const GW = 'http://gw.test/gw/';
const atlas: ContentTarget = { label: 'atlas', base: `${GW}atlas/`, gateway: GW, url: `${GW}atlas/` };
const bazaar: ContentTarget = { label: 'bazaar', base: `${GW}bazaar/`, gateway: GW, url: `${GW}bazaar/` };

function page(target: ContentTarget, path: string, title = ''): ContentEntry {
  return { kind: 'content', ...target, url: target.base + path, display: `vorn://${target.label}.vorn/${path}`, title };
}

function tab(history: HistoryEntry[], historyIndex: number, phase: ContentPhase | null = 'shown', awaiting = false): ContentTab {
  const entry = history[historyIndex];
  return {
    id: 't1',
    title: 'x',
    displayUrl: typeof entry === 'string' ? entry : entry!.display,
    hit: null,
    loading: false,
    history,
    historyIndex,
    content: phase === null ? null : { label: 'atlas', phase, awaiting, message: '' },
  };
}

const commit = (path: string, over: Partial<Committed> = {}): Committed => ({
  url: atlas.base + path,
  display: `vorn://atlas.vorn/${path}`,
  traversal: false,
  same_document: false,
  ...over,
});

describe('startContent', () => {
  it.each<[string, 'replace' | 'push', HistoryEntry[]]>([
    ['the typed input becomes the content entry', 'replace', ['home', page(atlas, '')]],
    ['a link to another realm is pushed after the page', 'push', ['home', 'vorn://atlas.vorn', page(atlas, '')]],
  ])('%s', (_name, how, history) => {
    const before = tab(['home', 'vorn://atlas.vorn', 'help'], 1, null);
    const { tab: after, open } = startContent(before, atlas, how);
    expect(after.history).toEqual(history);
    expect(after.historyIndex).toBe(history.length - 1);
    expect(after.content).toEqual({ label: 'atlas', phase: 'pending', awaiting: true, message: '' });
    expect(after.hit).toEqual({ kind: 'gateway', label: 'atlas', url: atlas.base });
    expect(after.title).toBe('atlas');
    expect(after.displayUrl).toBe('vorn://atlas.vorn/');
    expect(open).toEqual({ tab: 't1', label: 'atlas', base: atlas.base, gateway: GW, url: atlas.url, mode: 'push' });
  });
});

describe('applyCommitted', () => {
  const a = page(atlas, '');
  const b = page(atlas, 'b.html', 'B');
  const c = page(atlas, 'c.html', 'C');
  it.each<[string, ContentTab, Committed, HistoryEntry[], number]>([
    ['the first commit of a typed realm fills its entry', tab(['home', a], 1, 'pending', true), commit('index.html'), ['home', page(atlas, 'index.html')], 1],
    ['a link within the realm pushes', tab(['home', a], 1), commit('b.html'), ['home', a, page(atlas, 'b.html')], 2],
    ['a link drops the forward entries', tab(['home', a, b, c], 1), commit('d.html'), ['home', a, page(atlas, 'd.html')], 2],
    [
      'a same-document change rewrites the current entry',
      tab(['home', b], 1),
      commit('b.html#part', { same_document: true }),
      ['home', { ...b, url: `${atlas.base}b.html#part`, display: 'vorn://atlas.vorn/b.html#part' }],
      1,
    ],
    ['a traversal the interface asked for rewrites', tab(['home', a, b, c], 1), commit('', { traversal: true }), ['home', a, b, c], 1],
    ['a commit while the tab shows an input changes nothing', tab(['home', a, 'help'], 2), commit('b.html'), ['home', a, 'help'], 2],
  ])('%s', (_name, before, event, history, index) => {
    const after = applyCommitted(before, event);
    expect(after.history).toEqual(history);
    expect(after.historyIndex).toBe(index);
  });

  it('shows the content, with the committed address', () => {
    const after = applyCommitted(tab(['home', a], 1, 'pending', true), commit('b.html'));
    expect(after.content).toEqual({ label: 'atlas', phase: 'shown', awaiting: false, message: '' });
    expect(after.displayUrl).toBe('vorn://atlas.vorn/b.html');
    expect(after.title).toBe('atlas');
  });
});

describe('contentStep', () => {
  const a = page(atlas, '', 'Atlas');
  const b = page(atlas, 'b.html', 'B');
  const z = page(bazaar, '', 'Bazaar');
  it.each<[string, ContentTab, HistoryMove, { index: number; mode: string; url: string; phase: ContentPhase } | null]>([
    ['back onto a content page traverses', tab(['home', a, b], 2), 'back', { index: 1, mode: 'traverse', url: a.url, phase: 'shown' }],
    ['forward onto a content page traverses', tab(['home', a, b], 1), 'forward', { index: 2, mode: 'traverse', url: b.url, phase: 'shown' }],
    ['reload loads the current page again', tab(['home', a, b], 2), 'reload', { index: 2, mode: 'reload', url: b.url, phase: 'shown' }],
    ['back from an input onto content', tab(['home', b, 'help'], 2, 'shown'), 'back', { index: 1, mode: 'traverse', url: b.url, phase: 'shown' }],
    ['a page of another realm waits for its commit', tab(['home', z, a], 2), 'back', { index: 1, mode: 'traverse', url: z.url, phase: 'pending' }],
    ['a stopped view waits for its commit', tab(['home', a, b], 2, 'stopped'), 'back', { index: 1, mode: 'traverse', url: a.url, phase: 'pending' }],
    ['back onto a typed input is resolved as before', tab(['home', a], 1), 'back', null],
    ['reload of an input is resolved as before', tab(['home', 'help'], 1), 'reload', null],
    ['no entry before the first', tab([a, b], 0), 'back', null],
    ['no entry after the last', tab([a, b], 1), 'forward', null],
  ])('%s', (_name, before, move, expected) => {
    const step = contentStep(before, move);
    if (expected === null) {
      expect(step).toBeNull();
      return;
    }
    expect(step!.tab.historyIndex).toBe(expected.index);
    expect(step!.tab.history).toBe(before.history);
    expect(step!.tab.content?.phase).toBe(expected.phase);
    expect(step!.open).toMatchObject({ tab: 't1', mode: expected.mode, url: expected.url });
    const entry = currentContent(step!.tab)!;
    expect(step!.tab.displayUrl).toBe(entry.display);
    expect(step!.tab.title).toBe(entry.title);
    expect(step!.open.base).toBe(entry.base);
  });

  it.each<[string, boolean | undefined, string]>([
    ['a plain reload may use the cache', false, 'reload'],
    ['a reload without options may use the cache', undefined, 'reload'],
    ['Shift+Reload bypasses the cache', true, 'reload_bypass'],
  ])('%s', (_name, bypass, mode) => {
    const before = tab(['home', a, b], 2);
    expect(contentStep(before, 'reload', bypass === undefined ? {} : { bypass })!.open.mode).toBe(mode);
  });

  it('bypassing the cache is for reloads only', () => {
    expect(contentStep(tab(['home', a, b], 2), 'back', { bypass: true })!.open.mode).toBe('traverse');
  });

  it('a reload from a fault page waits for the new commit', () => {
    const step = reloadContent({ ...tab(['home', a], 1, 'stopped'), content: { label: 'atlas', phase: 'unreachable', awaiting: false, message: 'down' } });
    expect(step!.open.mode).toBe('reload');
    expect(step!.tab.content).toMatchObject({ phase: 'pending', message: '' });
  });
});

describe('applyReport', () => {
  const a = page(atlas, '', '');
  it.each<[string, ContentTab, TabReport, Partial<ContentTab>]>([
    ['a title names the tab', tab(['home', a], 1), { kind: 'title', title: 'The Atlas' }, { title: 'The Atlas' }],
    ['an empty title names it by its label', tab(['home', a], 1), { kind: 'title', title: '  ' }, { title: 'atlas' }],
    ['progress marks the tab loading', tab(['home', a], 1), { kind: 'progress', loading: true }, { loading: true }],
    ['a crash stops the content', tab(['home', a], 1), { kind: 'failed', failure: 'stopped', message: '' }, { content: { label: 'atlas', phase: 'stopped', awaiting: false, message: '' } }],
    [
      'a failed first load says why',
      tab(['home', a], 1, 'pending', true),
      { kind: 'failed', failure: 'unreachable', message: 'Could not connect' },
      { content: { label: 'atlas', phase: 'unreachable', awaiting: false, message: 'Could not connect' } },
    ],
    ['a page that stops answering', tab(['home', a], 1), { kind: 'unresponsive', responsive: false }, { content: { label: 'atlas', phase: 'unresponsive', awaiting: false, message: '' } }],
    ['a page answering again is shown', tab(['home', a], 1, 'unresponsive'), { kind: 'unresponsive', responsive: true }, { content: { label: 'atlas', phase: 'shown', awaiting: false, message: '' } }],
    [
      'a pending load is not unresponsive',
      tab(['home', a], 1, 'pending'),
      { kind: 'unresponsive', responsive: false },
      { content: { label: 'atlas', phase: 'pending', awaiting: false, message: '' } },
    ],
    ['a title while the tab shows an input is not its title', tab(['home', a, 'help'], 2), { kind: 'title', title: 'T' }, { title: 'x' }],
  ])('%s', (_name, before, report, expected) => {
    expect(applyReport(before, report)).toMatchObject(expected);
  });

  it('the title is kept with its entry', () => {
    const after = applyReport(tab(['home', a], 1), { kind: 'title', title: 'The Atlas' });
    expect(currentContent(after)?.title).toBe('The Atlas');
    // And it names the tab again when a move comes back to the entry.
    const back = contentStep({ ...after, history: [...after.history, 'help'], historyIndex: 2 }, 'back');
    expect(back!.tab.title).toBe('The Atlas');
  });

  it('waiting for an unresponsive page shows it again', () => {
    expect(waitForContent(tab(['home', a], 1, 'unresponsive')).content?.phase).toBe('shown');
  });
});

describe('load progress', () => {
  const a = page(atlas, '');
  it('is kept while the view loads and dropped when it ends', () => {
    const loading = applyReport(tab(['home', a], 1), { kind: 'progress', loading: true, progress: 0.4 });
    expect(loading.loading).toBe(true);
    expect(loading.content?.progress).toBe(0.4);
    const further = applyReport(loading, { kind: 'progress', loading: true, progress: 0.7 });
    expect(further.content?.progress).toBe(0.7);
    const done = applyReport(further, { kind: 'progress', loading: false, progress: 1 });
    expect(done.loading).toBe(false);
    expect(done.content?.progress).toBeUndefined();
  });

  it('ends with a failure', () => {
    const loading = applyReport(tab(['home', a], 1), { kind: 'progress', loading: true, progress: 0.4 });
    const failed = applyReport(loading, { kind: 'failed', failure: 'unreachable', message: 'down' });
    expect(failed.loading).toBe(false);
    expect(failed.content?.progress).toBeUndefined();
  });

  it('of a tab that shows an input changes nothing', () => {
    const before = tab(['home', a, 'help'], 2);
    expect(applyReport(before, { kind: 'progress', loading: true, progress: 0.4 })).toBe(before);
  });
});

describe('stopLoading', () => {
  const a = page(atlas, '');
  it('stops a content load and asks the view to stop', () => {
    const loading = applyReport(tab(['home', a], 1), { kind: 'progress', loading: true, progress: 0.4 });
    const { tab: stopped, stopView } = stopLoading(loading);
    expect(stopped.loading).toBe(false);
    expect(stopped.content?.progress).toBeUndefined();
    expect(stopped.content?.phase).toBe('shown');
    expect(stopView).toBe(true);
  });

  it('stops a navigate of a tab without a view without asking the shell', () => {
    const { tab: stopped, stopView } = stopLoading({ ...tab(['home'], 0, null), loading: true });
    expect(stopped.loading).toBe(false);
    expect(stopView).toBe(false);
  });

  it('stops a content load that has not reported progress yet', () => {
    const { stopView } = stopLoading({ ...tab(['home', a], 1, 'pending', true), loading: true });
    expect(stopView).toBe(true);
  });

  it('leaves an idle view alone while the tab navigates elsewhere', () => {
    const { tab: stopped, stopView } = stopLoading({ ...tab(['home', a], 1, 'shown'), loading: true });
    expect(stopped.loading).toBe(false);
    expect(stopView).toBe(false);
  });

  it('leaves a tab that does not load as it is', () => {
    const idle = tab(['home', a], 1);
    expect(stopLoading(idle)).toEqual({ tab: idle, stopView: false });
  });
});

describe('shownContentTab', () => {
  const a = page(atlas, '');
  const tabs = [
    { ...tab(['home', a], 1, 'shown'), id: 'shown' },
    { ...tab(['home', a], 1, 'pending'), id: 'pending' },
    { ...tab(['home', a, 'help'], 2, 'shown'), id: 'input' },
    { ...tab(['home', a], 1, 'stopped'), id: 'stopped' },
    { ...tab(['home'], 0, null), id: 'plain' },
  ];
  it.each([
    ['the active tab shows committed content', 'shown', 'shown'],
    ['before the first commit', 'pending', null],
    ['the current entry is an input', 'input', null],
    ['a stopped view', 'stopped', null],
    ['a tab without content', 'plain', null],
    ['no such tab', 'gone', null],
  ])('%s', (_name, active, expected) => {
    expect(shownContentTab(tabs, active)).toBe(expected);
  });
});
