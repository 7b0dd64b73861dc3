import { describe, expect, it } from 'vitest';
import { applyReport } from './history';
import type { ContentEntry, ContentPhase, ContentTab, HistoryEntry } from './history';
import { byRecency, discardView, livePlan, noteUse, resumeView, viewsToDiscard } from './liveViews';
import type { LiveCandidate } from './liveViews';

const GW = 'http://gw.test/gw/';
const atlasPage = (path: string): ContentEntry => ({
  kind: 'content',
  label: 'atlas',
  base: `${GW}atlas/`,
  gateway: GW,
  url: `${GW}atlas/${path}`,
  display: `vorn://atlas.vorn/${path}`,
  title: '',
});

function tab(id: string, phase: ContentPhase | null, { loading = false, history = [atlasPage('')] as HistoryEntry[] } = {}): ContentTab {
  return {
    id,
    title: id,
    displayUrl: '',
    hit: null,
    loading,
    history,
    historyIndex: history.length - 1,
    content: phase === null ? null : { label: 'atlas', phase, awaiting: false, message: '' },
  };
}

// Most recent first; "*" marks a busy view, "-" a tab without a live view.
const candidates = (spec: string): LiveCandidate[] => spec.split(' ').map((s) => ({ id: s.replace(/[*-]/g, ''), busy: s.includes('*'), live: !s.includes('-') }));

describe('viewsToDiscard', () => {
  it.each<[string, string, string, number, string[]]>([
    ['within the limit nothing goes', 'a b c', 'a', 3, []],
    ['beyond it the least recent go', 'a b c d e', 'a', 2, ['c', 'd', 'e']],
    ['a limit of one keeps the active view alone', 'a b c', 'a', 1, ['b', 'c']],
    ['the active view is kept wherever it stands in the order', 'b c a', 'a', 1, ['b', 'c']],
    ['a busy view is kept and takes a place', 'a b c* d', 'a', 3, ['d']],
    ['busy views beyond the limit are all kept', 'a b* c* d* e', 'a', 2, ['e']],
    ['tabs without a live view are neither counted nor discarded', 'a b- c d- e', 'a', 2, ['e']],
    ['an active tab without a view leaves the limit to the others', 'h- b c d', 'h', 2, ['d']],
    ['a busy active view counts once', 'a* b c', 'a', 2, ['c']],
  ])('%s', (_name, spec, active, limit, expected) => {
    expect(viewsToDiscard(candidates(spec), active, limit)).toEqual(expected);
  });
});

describe('noteUse and byRecency', () => {
  it('moves the used tab to the front and forgets closed tabs', () => {
    expect(noteUse(['b', 'a', 'gone', 'c'], 'c', [{ id: 'a' }, { id: 'b' }, { id: 'c' }])).toEqual(['c', 'b', 'a']);
  });

  it('puts tabs never used after the used ones, in strip order', () => {
    const tabs = ['a', 'b', 'c', 'd'].map((id) => ({ id }));
    expect(byRecency(tabs, ['c', 'a']).map((t) => t.id)).toEqual(['c', 'a', 'b', 'd']);
  });
});

describe('livePlan', () => {
  it.each<[string, ContentTab[], string[], string, number, { resume: string | null; discard: string[] }]>([
    ['discards the least recently used idle views', [tab('a', 'shown'), tab('b', 'shown'), tab('c', 'shown')], ['c', 'a', 'b'], 'c', 2, { resume: null, discard: ['b'] }],
    [
      'keeps a view whose load is under way',
      [tab('a', 'shown'), tab('b', 'pending'), tab('c', 'shown', { loading: true }), tab('d', 'shown')],
      ['a', 'b', 'c', 'd'],
      'a',
      1,
      { resume: null, discard: ['d'] },
    ],
    [
      'leaves a tab whose process ended out: it holds none and shows its fault page',
      [tab('a', 'shown'), tab('b', 'stopped'), tab('c', 'shown'), tab('d', 'shown')],
      ['a', 'b', 'c', 'd'],
      'a',
      2,
      { resume: null, discard: ['d'] },
    ],
    ['keeps a page that does not answer', [tab('a', 'shown'), tab('b', 'unresponsive')], ['a', 'b'], 'a', 1, { resume: null, discard: [] }],
    ['resumes the active tab when it was discarded', [tab('a', 'discarded'), tab('b', 'shown')], ['a', 'b'], 'a', 1, { resume: 'a', discard: ['b'] }],
    ['does not resume a discarded tab that now shows a typed page', [tab('a', 'discarded', { history: [atlasPage(''), 'home'] })], ['a'], 'a', 1, { resume: null, discard: [] }],
    ['ignores tabs that never had content', [tab('h', null), tab('a', 'shown'), tab('b', 'shown')], ['h', 'a', 'b'], 'h', 1, { resume: null, discard: ['b'] }],
  ])('%s', (_name, tabs, order, active, limit, expected) => {
    expect(livePlan(tabs, order, active, limit)).toEqual(expected);
  });
});

describe('discarding and resuming a tab', () => {
  it('a discarded tab keeps its entries and stops loading', () => {
    const before = tab('a', 'shown', { history: ['home', atlasPage(''), atlasPage('about.html')] });
    const after = discardView(before);
    expect(after.content?.phase).toBe('discarded');
    expect(after.history).toEqual(before.history);
    expect(after.historyIndex).toBe(before.historyIndex);
    expect(after.loading).toBe(false);
  });

  it('reports about the view it had change nothing', () => {
    const discarded = discardView(tab('a', 'shown'));
    const late = applyReport(discarded, { kind: 'committed', url: `${GW}atlas/x.html`, display: 'vorn://atlas.vorn/x.html', traversal: false, same_document: false });
    expect(late).toBe(discarded);
  });

  it('shown again, it waits for its page and asks for the entry it was at', () => {
    const discarded = discardView(tab('a', 'shown', { history: [atlasPage(''), atlasPage('about.html')] }));
    const step = resumeView(discarded);
    expect(step?.tab.content?.phase).toBe('pending');
    expect(step?.open).toEqual({ tab: 'a', label: 'atlas', base: `${GW}atlas/`, gateway: GW, url: `${GW}atlas/about.html`, mode: 'reload' });
  });

  it('a live tab is neither discarded twice nor resumed', () => {
    const none = tab('h', null);
    expect(discardView(none)).toBe(none);
    expect(resumeView(tab('a', 'shown'))).toBeNull();
  });
});
