import { describe, expect, it } from 'vitest';
import type { ResolveHit } from '../bridge/types';
import { labelRefusal, overwriteNotice, overwriteOf, realmToName, winnerAfterSave } from './naming';

const compute: ResolveHit = {
  kind: 'nolt',
  label: 'busybox',
  computeId: 'c1',
  name: 'busybox',
  nodeId: 'n1',
  image: 'i',
  visibility: 'public',
  status: 'busy',
  freeSlots: 0,
  replicas: 1,
  class: 'cpu',
  backend: 'docker',
};
const term: ResolveHit = { kind: 'term', label: 'garage', query: 'cheap tires', handler: 'prompt', source: 'nolt', description: null, needsPrompt: false };

describe('realmToName', () => {
  it.each<[string, ResolveHit | null, string, { label: string; origin: string } | null]>([
    ['a compute', compute, 'vorn://busybox.vorn/', { label: 'busybox', origin: 'vorn://busybox.vorn/' }],
    ['a term with a prompt: the realm, not the prompt', term, 'vorn://garage.vorn/?q=cheap%20tires', { label: 'garage', origin: 'vorn://garage.vorn/' }],
    ['a gateway realm', { kind: 'gateway', label: 'far', url: 'https://gw.test/far/' }, 'vorn://far.vorn/', { label: 'far', origin: 'vorn://far.vorn/' }],
    ['a local name keeps pointing where it points', { kind: 'local', label: 'mine', origin: 'node-7' }, 'vorn://mine.vorn/', { label: 'mine', origin: 'node-7' }],
    ['an address the field did not get back', term, 'garage -> x', { label: 'garage', origin: 'vorn://garage.vorn/' }],
    ['a built-in page', { kind: 'builtin', page: 'help', label: 'help' }, 'vorn://help.vorn/', null],
    ['nothing found', { kind: 'not_found', label: 'zz', message: 'm' }, 'vorn://zz.vorn/', null],
    ['an unregistered term', { kind: 'term_unregistered', label: 'bakery', query: 'bread', message: 'm' }, 'vorn://bakery.vorn/', null],
    ['a web address', { kind: 'legacy', url: 'https://x.test/' }, 'https://x.test/', null],
    ['a tab not resolved yet', null, '', null],
  ])('%s', (_name, hit, displayUrl, expected) => {
    expect(realmToName({ hit, displayUrl })).toEqual(expected);
  });
});

describe('winnerAfterSave', () => {
  it.each<[string, ResolveHit, string]>([
    ['the name answers', { kind: 'local', label: 'car', origin: 'vorn://garage.vorn/' }, 'Typing car opens your name.'],
    ['a built-in page answers first', { kind: 'builtin', page: 'help', label: 'docs' }, 'Typing docs still opens the built-in help page, which answers before your name.'],
    ['a registry term answers first', { ...term, label: 'car', query: '' }, 'Typing car still opens the registry term car, which answers before your name.'],
  ])('%s', (_name, hit, expected) => {
    const label = 'label' in hit ? hit.label : '';
    expect(winnerAfterSave(label, hit)).toBe(expected);
  });
});

describe('labelRefusal', () => {
  it.each<[string, string, string | null]>([
    ['a realm name is fine', 'car', null],
    ['typed with capitals and blanks, stored as car', '  Car ', null],
    ['nothing typed yet says nothing', '   ', null],
    ['a dot', 'my.weather', '“my.weather” can never be opened by typing it: a realm name is one word, without dots.'],
    ['letters outside a to z', 'سوق', '“سوق” can never be opened by typing it: a realm name uses only the letters a–z, digits and “-”.'],
    ['an emoji', '🚗car', '“🚗car” can never be opened by typing it: a realm name uses only the letters a–z, digits and “-”.'],
    ['a hyphen at an end', 'car-', '“car-” can never be opened by typing it: a realm name starts and ends with a letter or a digit.'],
    ['too long', 'a'.repeat(64), `“${'a'.repeat(64)}” can never be opened by typing it: a realm name has at most 63 characters.`],
    ['a built-in page', 'help', '“help” always opens the built-in help page, so a name of yours would never answer to it.'],
    ['another label of a built-in page, typed in capitals', 'DOCS', '“docs” always opens the built-in help page, so a name of yours would never answer to it.'],
    ['the built-in search term', 'nolt', '“nolt” always opens the built-in registry search, so a name of yours would never answer to it.'],
  ])('%s', (_name, label, expected) => {
    expect(labelRefusal(label)).toBe(expected);
  });
});

describe('overwriteOf and overwriteNotice', () => {
  const names = [
    { label: 'car', origin: 'vorn://garage.vorn/' },
    { label: 'lab', origin: '' },
  ];
  it.each<[string, string, string, string | null]>([
    ['a new label', 'bike', 'vorn://garage.vorn/', null],
    ['the same label and origin', ' Car ', 'vorn://garage.vorn/', '“car” already points here.'],
    ['a label pointing elsewhere', 'car', 'vorn://weather.vorn/', '“car” points to vorn://garage.vorn/ now; saving replaces it.'],
    ['a label with no origin', 'lab', 'vorn://weather.vorn/', '“lab” points to no origin now; saving replaces it.'],
  ])('%s', (_name, label, origin, expected) => {
    expect(overwriteNotice(label, overwriteOf(label, origin, names))).toBe(expected);
  });
});
