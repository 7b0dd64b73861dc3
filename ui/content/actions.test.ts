import { describe, expect, it } from 'vitest';
import { newTabTarget, openRealmPlan } from './actions';
import type { OpenRealmPlan } from './actions';
import type { ContentEntry, ContentTab } from './history';
import type { ContentTarget } from './target';

const GW = 'http://gw.test/gw/';
const atlasPage: ContentEntry = {
  kind: 'content',
  label: 'atlas',
  base: `${GW}atlas/`,
  gateway: GW,
  url: `${GW}atlas/maps.html`,
  display: 'vorn://atlas.vorn/maps.html',
  title: '',
};
const localPage: ContentEntry = { ...atlasPage, label: 'garage', base: 'http://127.0.0.1:3000/', gateway: null, url: 'http://127.0.0.1:3000/' };

function tabShowing(entry: ContentEntry | string): ContentTab {
  return { id: 't', title: '', displayUrl: '', hit: null, loading: false, history: ['home', entry], historyIndex: 1 };
}

describe('openRealmPlan', () => {
  it.each<[string, ContentTab, { input?: string; label?: string; url?: string }, OpenRealmPlan]>([
    ['a vorn link is typed input', tabShowing(atlasPage), { input: 'vorn://bazaar.vorn/' }, { kind: 'navigate', input: 'vorn://bazaar.vorn/' }],
    [
      'a gateway URL opens that realm through the same gateway',
      tabShowing(atlasPage),
      { label: 'bazaar', url: `${GW}bazaar/stalls.html` },
      { kind: 'content', target: { label: 'bazaar', base: `${GW}bazaar/`, gateway: GW, url: `${GW}bazaar/stalls.html` } },
    ],
    ['content with no gateway cannot reach a gateway realm', tabShowing(localPage), { label: 'bazaar', url: `${GW}bazaar/` }, null],
    ['a tab that shows no content', tabShowing('help'), { label: 'bazaar', url: `${GW}bazaar/` }, null],
    ['an empty input and no label', tabShowing(atlasPage), { input: ' ' }, null],
  ])('%s', (_name, tab, event, expected) => {
    expect(openRealmPlan(tab, event)).toEqual(expected);
  });
});

describe('newTabTarget', () => {
  it.each<[string, ContentTab, string, ContentTarget | null]>([
    ['a page of the same realm', tabShowing(atlasPage), `${GW}atlas/new.html`, { label: 'atlas', base: `${GW}atlas/`, gateway: GW, url: `${GW}atlas/new.html` }],
    ['a page of another realm', tabShowing(atlasPage), `${GW}bazaar/`, null],
    ['a realm whose label starts the same', tabShowing(atlasPage), `${GW}atlasx/`, null],
    ['a tab that shows no content', tabShowing('help'), `${GW}atlas/new.html`, null],
  ])('%s', (_name, tab, url, expected) => {
    expect(newTabTarget(tab, { url })).toEqual(expected);
  });
});
