import { describe, expect, it } from 'vitest';
import { CONTENT_EVENTS, readContentEvent } from './events';
import type { ContentEvent } from './events';

describe('readContentEvent', () => {
  it.each<[string, string, unknown, ContentEvent | null]>([
    [
      'a commit',
      'content.committed',
      { tab: 't', url: 'http://g/gw/a/x', display: 'vorn://a.vorn/x', traversal: false, same_document: true },
      { kind: 'committed', tab: 't', url: 'http://g/gw/a/x', display: 'vorn://a.vorn/x', traversal: false, same_document: true },
    ],
    ['a commit without its flags', 'content.committed', { tab: 't', url: 'u', display: 'd' }, null],
    ['a title', 'content.title', { tab: 't', title: 'Atlas' }, { kind: 'title', tab: 't', title: 'Atlas' }],
    ['a missing title is none', 'content.title', { tab: 't', title: null }, { kind: 'title', tab: 't', title: '' }],
    ['progress is held within 0..1', 'content.progress', { tab: 't', progress: 3, loading: true }, { kind: 'progress', tab: 't', progress: 1, loading: true }],
    ['progress without loading', 'content.progress', { tab: 't', progress: 0.5 }, null],
    ['a zoom', 'content.zoom', { tab: 't', label: 'atlas', percent: 110 }, { kind: 'zoom', tab: 't', label: 'atlas', percent: 110 }],
    ['a zoom without its label', 'content.zoom', { tab: 't', percent: 110 }, null],
    ['a zoom that is no whole per cent', 'content.zoom', { tab: 't', label: 'atlas', percent: 1.1 }, null],
    ['a zoom as text', 'content.zoom', { tab: 't', label: 'atlas', percent: '110' }, null],
    ['a vorn link', 'content.open_realm', { tab: 't', input: 'vorn://bazaar.vorn/' }, { kind: 'open_realm', tab: 't', input: 'vorn://bazaar.vorn/', label: undefined, url: undefined }],
    [
      'another realm on the gateway',
      'content.open_realm',
      { tab: 't', label: 'bazaar', url: 'http://g/gw/bazaar/' },
      { kind: 'open_realm', tab: 't', input: undefined, label: 'bazaar', url: 'http://g/gw/bazaar/' },
    ],
    ['a realm link with nothing to open', 'content.open_realm', { tab: 't' }, null],
    ['a realm link with a number for its label', 'content.open_realm', { tab: 't', label: 7 }, null],
    ['a new tab', 'content.new_tab', { tab: 't', url: 'http://g/gw/a/n', label: 'a' }, { kind: 'new_tab', tab: 't', url: 'http://g/gw/a/n', label: 'a' }],
    [
      'a new tab in the background',
      'content.new_tab',
      { tab: 't', url: 'http://g/gw/a/n', label: 'a', newTab: 'back' },
      { kind: 'new_tab', tab: 't', url: 'http://g/gw/a/n', label: 'a', newTab: 'back' },
    ],
    ['a new tab in no known place', 'content.new_tab', { tab: 't', url: 'http://g/gw/a/n', label: 'a', newTab: 'side' }, null],
    [
      'a realm link for a tab of its own',
      'content.open_realm',
      { tab: 't', input: 'vorn://bazaar.vorn/', newTab: 'front' },
      { kind: 'open_realm', tab: 't', input: 'vorn://bazaar.vorn/', label: undefined, url: undefined, newTab: 'front' },
    ],
    ['a crash', 'content.failed', { tab: 't', kind: 'stopped', message: '', url: 'u' }, { kind: 'failed', tab: 't', failure: 'stopped', message: '', url: 'u' }],
    ['a failure of an unknown kind', 'content.failed', { tab: 't', kind: 'melted', message: '', url: 'u' }, null],
    ['unresponsive', 'content.unresponsive', { tab: 't', responsive: false }, { kind: 'unresponsive', tab: 't', responsive: false }],
    ['a shortcut', 'content.shortcut', { key: 'l', ctrl: true, shift: false, alt: false }, { kind: 'shortcut', key: 'l', ctrl: true, shift: false, alt: false }],
    ['a shortcut without its key', 'content.shortcut', { ctrl: true }, null],
    ['a link under the pointer', 'content.link_hover', { tab: 't', link: 'vorn://atlas.vorn/x' }, { kind: 'link_hover', tab: 't', link: 'vorn://atlas.vorn/x' }],
    ['a link hover without its link', 'content.link_hover', { tab: 't' }, null],
    ['a wheel step of zoom', 'content.wheel_zoom', { tab: 't', move: 'in' }, { kind: 'wheel_zoom', tab: 't', move: 'in' }],
    ['a wheel step of no known way', 'content.wheel_zoom', { tab: 't', move: 'sideways' }, null],
    ['an icon', 'content.icon', { tab: 't', icon: 'data:image/png;base64,iVBO' }, { kind: 'icon', tab: 't', icon: 'data:image/png;base64,iVBO' }],
    ['no icon', 'content.icon', { tab: 't', icon: null }, { kind: 'icon', tab: 't', icon: null }],
    ['an icon that is no PNG of ours', 'content.icon', { tab: 't', icon: 'https://tracker.example/i.png' }, null],
    ['an icon without its field', 'content.icon', { tab: 't' }, null],
    ['an unknown event', 'content.exploded', { tab: 't' }, null],
    ['a payload that is not an object', 'content.title', 'Atlas', null],
    ['a payload that is a list', 'content.title', ['t', 'Atlas'], null],
    ['a commit without its tab', 'content.committed', { url: 'u', display: 'd', traversal: false, same_document: false }, null],
  ])('%s', (_name, name, payload, expected) => {
    expect(readContentEvent(name, payload)).toEqual(expected);
  });

  it('listens to every event of the protocol', () => {
    expect([...CONTENT_EVENTS].sort()).toEqual(
      [
        'content.committed',
        'content.failed',
        'content.icon',
        'content.link_hover',
        'content.new_tab',
        'content.open_realm',
        'content.progress',
        'content.shortcut',
        'content.title',
        'content.unresponsive',
        'content.wheel_zoom',
        'content.zoom',
      ].sort(),
    );
  });
});
