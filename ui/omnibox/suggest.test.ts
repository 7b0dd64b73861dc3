import { describe, expect, it } from 'vitest';
import { buildBrowserTermMap } from '../bridge/resolver';
import type { NameEntry } from '../bridge/types';
import type { Visit } from './history';
import { MAX_SUGGESTIONS, stepSelection, suggest, termIndex } from './suggest';
import type { SuggestionSources } from './suggest';

const terms = termIndex(buildBrowserTermMap([], ['garage', 'garden', 'gardener', 'gallery', 'maps', 'help', 'statuscake']));
const names: NameEntry[] = [
  { label: 'gar', origin: 'vorn://garage.vorn/' },
  { label: 'help', origin: 'my-help' },
  { label: 'Stat', origin: 'node-7' },
];
const visits: Visit[] = [
  { input: 'vorn://garage.vorn/?q=cheap%20tires', address: 'vorn://garage.vorn/?q=cheap%20tires' },
  { input: 'garage', address: 'vorn://garage.vorn/' },
  { input: 'gallery -> old maps', address: 'vorn://gallery.vorn/?q=old%20maps' },
  { input: 'registry', address: 'vorn://registry.vorn/' },
];
const sources: SuggestionSources = { names, terms, visits };

const shown = (typed: string, from: SuggestionSources = sources) => suggest(typed, from).map((s) => `${s.kind}:${s.text}`);

describe('suggest', () => {
  it.each<[string, string, string[]]>([
    ['nothing typed', '  ', []],
    [
      // exact first; then pages, names, terms, computes, visits; labels in byte order within a kind
      'exact before prefix, then by kind and label',
      'gar',
      ['name:gar', 'compute:garage', 'compute:garden', 'compute:gardener', 'visit:vorn://garage.vorn/?q=cheap tires'],
    ],
    ['a page label and a name with the same input appear once', 'help', ['page:help']],
    ['the builtin term is a term, computes are computes', 'n', ['page:newtab', 'term:nolt']],
    ['page aliases, the error page never', 'e', []],
    ['names match without regard to case', 'sta', ['page:start', 'page:status', 'name:Stat', 'compute:statuscake']],
    ['a vorn: prefix still finds the realm', 'vorn://gall', ['compute:gallery']],
    ['a visit matches where a word starts', 'tires', ['visit:vorn://garage.vorn/?q=cheap tires']],
    ['not inside a word, nor in the .vorn of every address', 'vorn', ['page:vorn']],
    ['a visit matches by its address too', 'registry.vorn', ['visit:registry']],
    ['a visit of the same input as a compute stays the compute', 'garage', ['compute:garage', 'visit:vorn://garage.vorn/?q=cheap tires']],
  ])('%s', (_name, typed, expected) => {
    expect(shown(typed)).toEqual(expected);
  });

  it('says where each kind goes', () => {
    const byKind: Record<string, { input: string; goes: string }> = {};
    for (const s of [...suggest('gar', sources), ...suggest('n', sources)]) byKind[s.kind] ??= { input: s.input, goes: s.goes };
    expect(byKind).toEqual({
      name: { input: 'gar', goes: 'vorn://garage.vorn/' },
      compute: { input: 'garage', goes: 'vorn://garage.vorn' },
      visit: { input: 'vorn://garage.vorn/?q=cheap%20tires', goes: 'vorn://garage.vorn/?q=cheap%20tires' },
      page: { input: 'newtab', goes: 'vorn://newtab.vorn' },
      term: { input: 'nolt', goes: 'vorn://nolt.vorn' },
    });
  });

  it('keeps the best eight of long runs, the first labels and the latest visits', () => {
    const many = termIndex(
      buildBrowserTermMap(
        [],
        Array.from({ length: 5000 }, (_, i) => `g${5000 - i}`),
      ),
    );
    const recent = Array.from({ length: 500 }, (_, i) => ({ input: `g visit ${i}`, address: `vorn://g.vorn/${i}` }));
    expect(shown('g', { names: [], terms: many, visits: recent })).toEqual(['g1', 'g10', 'g100', 'g1000', 'g1001', 'g1002', 'g1003', 'g1004'].map((t) => `compute:${t}`));
    // exact matches outrank everything, whatever their kind
    const list = shown('g visit 499', { names: [], terms: many, visits: recent });
    expect(list).toEqual(['visit:g visit 499']);
    const visitsOnly = shown('visit', { names: [], terms: many, visits: recent });
    expect(visitsOnly).toHaveLength(MAX_SUGGESTIONS);
    expect(visitsOnly[0]).toBe('visit:g visit 0');
  });

  it('works before the term list arrives', () => {
    expect(shown('reg', { names: [], terms: null, visits })).toEqual(['page:registry']);
  });

  it('a page or name taking a term input does not cost the list a place', () => {
    const crowded = termIndex(buildBrowserTermMap([], ['help', ...Array.from({ length: 20 }, (_, i) => `help${i}`)]));
    const list = shown('help', { names: [{ label: 'helper', origin: 'x' }], terms: crowded, visits: [] });
    expect(list).toHaveLength(MAX_SUGGESTIONS);
    expect(list.slice(0, 3)).toEqual(['page:help', 'name:helper', 'compute:help0']);
  });
});

describe('stepSelection', () => {
  it.each([
    ['down from the typed text', -1, 1, 0],
    ['down along the list', 1, 1, 2],
    ['down past the end back to the typed text', 2, 1, -1],
    ['up from the typed text to the last', -1, -1, 2],
    ['up from the first back to the typed text', 0, -1, -1],
  ] as const)('%s', (_name, active, by, expected) => {
    expect(stepSelection(active, by, 3)).toBe(expected);
  });
});
