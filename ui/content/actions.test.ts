import { describe, expect, it } from 'vitest';
import { newTabTarget, openRealmPlan, shortcutPlan } from './actions';
import type { OpenRealmPlan, ShortcutPlan, TypedShortcut } from './actions';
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

describe('shortcutPlan', () => {
  const key = (k: string, m: Partial<TypedShortcut> = {}): TypedShortcut => ({ key: k, ctrl: false, shift: false, alt: false, ...m });
  it.each<[string, TypedShortcut, ShortcutPlan]>([
    ['Alt+Left goes back', key('ArrowLeft', { alt: true }), { kind: 'history', move: 'back', bypass: false }],
    ['Alt+Shift+Left goes back, no cache to bypass', key('ArrowLeft', { alt: true, shift: true }), { kind: 'history', move: 'back', bypass: false }],
    ['Alt+Right goes forward', key('ArrowRight', { alt: true }), { kind: 'history', move: 'forward', bypass: false }],
    ['F5 reloads', key('F5'), { kind: 'history', move: 'reload', bypass: false }],
    ['Shift+F5 reloads past the cache', key('F5', { shift: true }), { kind: 'history', move: 'reload', bypass: true }],
    ['Ctrl+plus is played to the interface', key('+', { ctrl: true, shift: true }), { kind: 'key', init: { key: '+', ctrlKey: true, shiftKey: true, altKey: false, bubbles: true, cancelable: true } }],
    ['Ctrl+L is played to the interface', key('l', { ctrl: true }), { kind: 'key', init: { key: 'l', ctrlKey: true, shiftKey: false, altKey: false, bubbles: true, cancelable: true } }],
    ['Ctrl+Shift+Tab keeps its shift', key('Tab', { ctrl: true, shift: true }), { kind: 'key', init: { key: 'Tab', ctrlKey: true, shiftKey: true, altKey: false, bubbles: true, cancelable: true } }],
    ['Left without Alt is no history move', key('ArrowLeft'), { kind: 'key', init: { key: 'ArrowLeft', ctrlKey: false, shiftKey: false, altKey: false, bubbles: true, cancelable: true } }],
  ])('%s', (_name, typed, expected) => {
    expect(shortcutPlan(typed)).toEqual(expected);
  });
});
