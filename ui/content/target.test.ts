import { describe, expect, it } from 'vitest';
import type { ResolveHit } from '../bridge/types';
import { contentTarget, hitOfTarget, realmOnGateway, splitDisplay } from './target';
import type { ContentTarget } from './target';

describe('contentTarget', () => {
  it.each<[string, ResolveHit | null, ContentTarget | null]>([
    [
      'a gateway hit shows the content at its URL',
      { kind: 'gateway', label: 'atlas', url: 'http://127.0.0.1:8080/gw/atlas/' },
      { label: 'atlas', base: 'http://127.0.0.1:8080/gw/atlas/', gateway: 'http://127.0.0.1:8080/gw/', url: 'http://127.0.0.1:8080/gw/atlas/' },
    ],
    [
      'a gateway at the root of its host',
      { kind: 'gateway', label: 'atlas', url: 'https://gw.example/atlas/' },
      { label: 'atlas', base: 'https://gw.example/atlas/', gateway: 'https://gw.example/', url: 'https://gw.example/atlas/' },
    ],
    ['a gateway URL that does not end with the label', { kind: 'gateway', label: 'atlas', url: 'https://gw.example/other/' }, null],
    ['a gateway URL that only ends with the label', { kind: 'gateway', label: 'las', url: 'https://gw.example/atlas/' }, null],
    ['a gateway URL that is not a web address', { kind: 'gateway', label: 'atlas', url: 'file:///gw/atlas/' }, null],
    [
      'a local name with an http origin',
      { kind: 'local', label: 'garage', origin: 'http://127.0.0.1:3000' },
      { label: 'garage', base: 'http://127.0.0.1:3000/', gateway: null, url: 'http://127.0.0.1:3000/' },
    ],
    [
      'a local origin with a path loads under its base',
      { kind: 'local', label: 'wiki', origin: 'https://example.org/wiki/' },
      { label: 'wiki', base: 'https://example.org/wiki/', gateway: null, url: 'https://example.org/wiki/' },
    ],
    ['a local name whose origin is a node keeps its page', { kind: 'local', label: 'garage', origin: 'node-7' }, null],
    ['a local name with a javascript origin', { kind: 'local', label: 'x', origin: 'javascript:alert(1)' }, null],
    ['a built-in page', { kind: 'builtin', page: 'home', label: 'home' }, null],
    ['a term', { kind: 'term', label: 'nolt', query: 'q', handler: 'nolt', source: 'builtin', description: null, needsPrompt: false }, null],
    ['a web address', { kind: 'legacy', url: 'https://example.org/' }, null],
    ['no hit yet', null, null],
  ])('%s', (_name, hit, expected) => {
    expect(contentTarget(hit)).toEqual(expected);
  });

  it.each<[string, ResolveHit]>([
    ['gateway', { kind: 'gateway', label: 'atlas', url: 'http://gw.test/gw/atlas/' }],
    ['local', { kind: 'local', label: 'garage', origin: 'http://127.0.0.1:3000' }],
  ])('the pending page of a %s target is the hit it came from', (_name, hit) => {
    expect(hitOfTarget(contentTarget(hit)!)).toEqual(hit);
  });
});

describe('realmOnGateway', () => {
  it.each<[string, string | null, string, string | undefined, ContentTarget | null]>([
    [
      'a URL in the other realm',
      'http://gw.test/gw/',
      'bazaar',
      'http://gw.test/gw/bazaar/stalls.html',
      { label: 'bazaar', base: 'http://gw.test/gw/bazaar/', gateway: 'http://gw.test/gw/', url: 'http://gw.test/gw/bazaar/stalls.html' },
    ],
    ['no URL opens its start', 'http://gw.test/gw/', 'bazaar', undefined, { label: 'bazaar', base: 'http://gw.test/gw/bazaar/', gateway: 'http://gw.test/gw/', url: 'http://gw.test/gw/bazaar/' }],
    [
      'a URL outside that realm opens its start',
      'http://gw.test/gw/',
      'bazaar',
      'http://gw.test/gw/atlas/',
      { label: 'bazaar', base: 'http://gw.test/gw/bazaar/', gateway: 'http://gw.test/gw/', url: 'http://gw.test/gw/bazaar/' },
    ],
    ['no gateway', null, 'bazaar', 'http://gw.test/gw/bazaar/', null],
    ['no label', 'http://gw.test/gw/', '', undefined, null],
  ])('%s', (_name, gateway, label, url, expected) => {
    expect(realmOnGateway(gateway, label, url)).toEqual(expected);
  });
});

describe('splitDisplay', () => {
  it.each([
    ['the realm start', 'vorn://atlas.vorn/', 'vorn://atlas.vorn/', ''],
    ['a page', 'vorn://atlas.vorn/maps/north.html', 'vorn://atlas.vorn/', '/maps/north.html'],
    ['a query and a fragment', 'vorn://atlas.vorn/find?q=a%20b#top', 'vorn://atlas.vorn/', '/find?q=a%20b#top'],
    ['a query at the start', 'vorn://atlas.vorn/?page=2', 'vorn://atlas.vorn/', '/?page=2'],
    ['a fragment that looks like a path', 'vorn://atlas.vorn/#/x.vorn/y', 'vorn://atlas.vorn/', '/#/x.vorn/y'],
    ['not a realm address', 'https://example.org/a/b', 'https://example.org/a/b', ''],
    ['a realm without its slash', 'vorn://atlas.vorn', 'vorn://atlas.vorn', ''],
  ])('%s', (_name, display, address, breadcrumb) => {
    expect(splitDisplay(display)).toEqual({ address, breadcrumb });
  });
});
