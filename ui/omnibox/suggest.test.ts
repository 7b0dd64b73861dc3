import { describe, expect, it } from 'vitest';
import { buildBrowserTermMap } from '../bridge/resolver';
import type { NameEntry } from '../bridge/types';
import type { Visit } from './history';
import { inlineCompletion, MAX_SUGGESTIONS, stepSelection, suggest, termIndex, typedParts, USAGE_MAX, usagePoints } from './suggest';
import type { Suggestion, SuggestionSources } from './suggest';

const DAY = 86_400_000;
const NOW = 1_750_000_000_000;
const visit = (input: string, address: string, count = 1, daysAgo = 0): Visit => ({ input, address, count, last: NOW - daysAgo * DAY });

const terms = termIndex(buildBrowserTermMap([], ['garage', 'garden', 'gardener', 'gallery', 'maps', 'help', 'statuscake', 'weather', 'wiki']));
const names: NameEntry[] = [
  { label: 'gar', origin: 'vorn://garage.vorn/' },
  { label: 'help', origin: 'my-help' },
  { label: 'Stat', origin: 'node-7' },
];
const visits: Visit[] = [
  visit('vorn://garage.vorn/?q=cheap%20tires', 'vorn://garage.vorn/?q=cheap%20tires', 1, 2),
  visit('garage', 'vorn://garage.vorn/', 1, 3),
  visit('gallery -> old maps', 'vorn://gallery.vorn/?q=old%20maps', 1, 20),
  visit('registry', 'vorn://registry.vorn/', 1, 40),
];
const sources: SuggestionSources = { names, terms, visits, now: NOW };
const from = (more: Partial<SuggestionSources>): SuggestionSources => ({ ...sources, ...more });

const shown = (typed: string, src: SuggestionSources = sources) => suggest(typed, src).map((s) => `${s.kind}:${s.text}`);

describe('suggest', () => {
  it.each<[string, string, SuggestionSources, string[]]>([
    ['nothing typed', '  ', sources, []],
    [
      // the exact name first; then the visited places by their usage; then the rest by kind and label
      'exact first, visited before unvisited',
      'gar',
      sources,
      ['name:gar', 'compute:garage', 'visit:garage.vorn/?q=cheap tires', 'compute:garden', 'compute:gardener'],
    ],
    ['a page label and a name of the same label are one entry, the page', 'help', sources, ['page:help']],
    ['the builtin term is a term, computes are computes', 'n', sources, ['page:newtab', 'term:nolt']],
    ['page aliases, the error page never', 'e', sources, []],
    ['names match without regard to case', 'sta', sources, ['page:start', 'page:status', 'name:Stat', 'compute:statuscake']],
    ['a vorn: prefix still finds the realm', 'vorn://gall', sources, ['compute:gallery']],
    ['a visit matches where a word starts', 'tires', sources, ['visit:garage.vorn/?q=cheap tires']],
    ['not inside a word, nor in the .vorn of every address', 'vorn', sources, ['page:vorn']],
    ['a visit matches by its address too', 'registry.vorn', sources, ['page:registry']],
    [
      // "w" used to offer the alias www first, above realms visited every day
      'usage lifts a realm visited every day above an alias never visited',
      'w',
      from({ visits: [visit('weather', 'vorn://weather.vorn/', 30, 0)] }),
      ['compute:weather', 'page:www', 'compute:wiki'],
    ],
    ['the exact label of a built-in page stays first however used the rest', 'help', from({ visits: [visit('helpdesk', 'vorn://helpdesk.vorn/', 200, 0)] }), ['page:help', 'visit:helpdesk']],
    ['one entry per place: maps typed two ways and its compute', 'ma', from({ visits: [visit('vorn:maps', 'vorn://maps.vorn/', 3, 1)] }), ['compute:maps']],
    [
      'a visited realm beyond the labels handed over still says what it is',
      'g',
      from({
        terms: termIndex(
          buildBrowserTermMap(
            [],
            Array.from({ length: 50 }, (_, i) => `g${i}`),
          ),
        ),
        names: [],
        visits: [visit('g49', 'vorn://g49.vorn/', 5, 0)],
      }),
      ['compute:g49', 'compute:g0', 'compute:g1', 'compute:g10', 'compute:g11', 'compute:g12', 'compute:g13', 'compute:g14'],
    ],
    [
      // prompts are matched only from word starts, and only once the typed text means it
      'two letters do not dig a word out of a prompt',
      'hi',
      from({ visits: [visit('nolt -> my hiv test results', 'vorn://nolt.vorn/?q=my%20hiv%20test%20results')] }),
      [],
    ],
    ['three letters at a word start do', 'hiv', from({ visits: [visit('nolt -> my hiv test results', 'vorn://nolt.vorn/?q=my%20hiv%20test%20results')] }), ['visit:nolt -> my hiv test results']],
    [
      'every typed word must start a word, in any order',
      'results te',
      from({ visits: [visit('nolt -> my hiv test results', 'vorn://nolt.vorn/?q=x'), visit('nolt -> results', 'vorn://nolt.vorn/?q=y')] }),
      ['visit:nolt -> my hiv test results'],
    ],
    [
      'the start of a prompt matches from the first letter',
      'h',
      from({ names: [], terms: null, visits: [visit('hi there', 'vorn://nolt.vorn/?q=hi%20there')] }),
      ['visit:hi there', 'page:help', 'page:home'],
    ],
  ])('%s', (_name, typed, src, expected) => {
    expect(shown(typed, src)).toEqual(expected);
  });

  it('says where each kind goes, why it is there and what the field may complete to', () => {
    const pick = (typed: string, kind: string) => suggest(typed, sources).find((s) => s.kind === kind)!;
    const expected: [string, string, Partial<Suggestion>][] = [
      ['gar', 'name', { input: 'gar', goes: 'vorn://garage.vorn/', why: 'your name', completion: null, visited: null }],
      ['gar', 'compute', { input: 'garage', goes: 'vorn://garage.vorn', why: 'visited 1×', completion: 'garage', visited: 'vorn://garage.vorn/' }],
      [
        'gar',
        'visit',
        {
          input: 'vorn://garage.vorn/?q=cheap%20tires',
          // its address says nothing more than its text
          goes: '',
          why: 'visited 1×',
          completion: 'garage.vorn/?q=cheap tires',
          visited: 'vorn://garage.vorn/?q=cheap%20tires',
        },
      ],
      ['n', 'page', { input: 'newtab', goes: 'vorn://newtab.vorn', why: 'page', completion: null }],
      ['n', 'term', { input: 'nolt', goes: 'vorn://nolt.vorn', why: 'term', completion: null }],
      // matched inside: nothing to complete
      ['tires', 'visit', { why: 'visited 1×', completion: null }],
      // typed in another form than its address: the address is shown
      ['gallery', 'visit', { text: 'gallery -> old maps', goes: 'vorn://gallery.vorn/?q=old%20maps' }],
    ];
    for (const [typed, kind, fields] of expected) expect(pick(typed, kind), `${typed} ${kind}`).toMatchObject(fields);
  });

  it('a visit typed two ways is submitted as the realm, with the visits of both', () => {
    const list = suggest('maps', from({ terms: null, visits: [visit('vorn:maps', 'vorn://maps.vorn/', 7, 0)] }));
    expect(list).toEqual([{ kind: 'visit', text: 'maps', input: 'maps', goes: 'vorn://maps.vorn/', why: 'visited 7×', completion: 'maps', visited: 'vorn://maps.vorn/' }]);
  });

  it('keeps the best eight of long runs, the first labels and the best visits', () => {
    const many = termIndex(
      buildBrowserTermMap(
        [],
        Array.from({ length: 5000 }, (_, i) => `g${5000 - i}`),
      ),
    );
    const recent = Array.from({ length: 500 }, (_, i) => visit(`g visit ${i}`, `vorn://g.vorn/?q=${i}`, 1, 400 + i));
    expect(shown('g', { names: [], terms: many, visits: [], now: NOW })).toEqual(['g1', 'g10', 'g100', 'g1000', 'g1001', 'g1002', 'g1003', 'g1004'].map((t) => `compute:${t}`));
    // exact matches outrank everything, whatever their kind
    expect(shown('g visit 499', { names: [], terms: many, visits: recent, now: NOW })).toEqual(['visit:g visit 499']);
    const visitsOnly = shown('visit', { names: [], terms: many, visits: recent, now: NOW });
    expect(visitsOnly).toHaveLength(MAX_SUGGESTIONS);
    expect(visitsOnly[0]).toBe('visit:g visit 0');
  });

  it('works before the term list arrives', () => {
    expect(shown('reg', from({ names: [], terms: null }))).toEqual(['page:registry']);
  });

  it('a page or name taking a term label does not cost the list a place', () => {
    const crowded = termIndex(buildBrowserTermMap([], ['help', ...Array.from({ length: 20 }, (_, i) => `help${i}`)]));
    const list = shown('help', { names: [{ label: 'helper', origin: 'x' }], terms: crowded, visits: [], now: NOW });
    expect(list).toHaveLength(MAX_SUGGESTIONS);
    expect(list.slice(0, 3)).toEqual(['page:help', 'name:helper', 'compute:help0']);
  });

  it('finds names in a long list by their first letters', () => {
    const many: NameEntry[] = Array.from({ length: 10_000 }, (_, i) => ({ label: `n${i}`, origin: `vorn://o${i}.vorn/` }));
    expect(shown('n999', { names: many, terms: null, visits: [], now: NOW })).toEqual(['name:n999', 'name:n9990', 'name:n9991', 'name:n9992', 'name:n9993', 'name:n9994', 'name:n9995', 'name:n9996']);
  });
});

describe('suggest while typing on', () => {
  // Each key may look only at the visits the last key matched; the list must
  // be the one a fresh look at every visit gives.
  const history: Visit[] = [
    visit('vorn:maps', 'vorn://maps.vorn/', 3, 1),
    visit('vorn://garage.vorn/?q=cheap%20tires', 'vorn://garage.vorn/?q=cheap%20tires', 2, 1),
    visit('nolt -> my hiv test results', 'vorn://nolt.vorn/?q=my%20hiv%20test%20results', 1, 5),
    visit('https://example.org/a%20b', 'https://example.org/a%20b', 1, 2),
    visit('vortex', 'vorn://vortex.vorn/', 1, 0),
    visit('garage', 'vorn://garage.vorn/', 4, 0),
  ];
  it.each([
    ['into the vorn: prefix', 'vorn://maps'],
    ['through a word match', 'nolt -> my hiv test'],
    ['a word match that fails, then a word that fits', 'results hiv'],
    ['an address typed with its escapes', 'https://example.org/a%20b'],
    ['a realm, its address, then more', 'garage.vorn/?q=cheap'],
  ])('%s', (_name, text) => {
    const typing = Array.from(text, (_, n) => text.slice(0, n + 1));
    const onward = typing.map((typed) => suggest(typed, from({ visits: history })));
    typing.forEach((typed, n) => expect(onward[n], typed).toEqual(suggest(typed, from({ visits: [...history] }))));
  });
});

describe('usagePoints', () => {
  it.each<[string, number, number, (points: number) => boolean]>([
    ['never visited', 0, 0, (p) => p === 0],
    ['once today', 1, 0, (p) => p === 10],
    ['never beyond the cap', 10_000, 0, (p) => p === USAGE_MAX],
    ['a week fades a single visit by half its weight', 1, 7, (p) => Math.abs(p - 10 * Math.log2(1.5)) < 1e-9],
  ])('%s', (_name, count, daysAgo, check) => {
    const points = usagePoints(count, NOW - daysAgo * DAY, NOW);
    expect(check(points), String(points)).toBe(true);
  });

  it('more visits count more, later ones count more, an unknown time counts as a month', () => {
    expect(usagePoints(5, NOW, NOW)).toBeGreaterThan(usagePoints(2, NOW, NOW));
    expect(usagePoints(3, NOW - DAY, NOW)).toBeGreaterThan(usagePoints(3, NOW - 30 * DAY, NOW));
    expect(usagePoints(3, 0, NOW)).toBeCloseTo(usagePoints(3, NOW - 30 * DAY, NOW), 9);
  });
});

describe('inlineCompletion', () => {
  const top = (completion: string | null) => ({ kind: 'visit', text: 't', input: 'i', goes: '', why: '', completion, visited: 'x' }) as Suggestion;
  it.each<[string, string, Suggestion | undefined, string | null]>([
    ['completes what was typed', 'gar', top('garage'), 'garage'],
    ['keeps the typed letters as typed', 'GaR', top('garage'), 'GaRage'],
    ['nothing to add to an exact match', 'garage', top('garage'), null],
    ['not a continuation of the typed text', 'gra', top('garage'), null],
    ['a word match has nothing to complete', 'tires', top(null), null],
    ['no list', 'gar', undefined, null],
    ['nothing typed', '', top('garage'), null],
    ['a trailing space is not continued', 'garage ', top('garage.vorn'), null],
  ])('%s', (_name, typed, first, expected) => {
    expect(inlineCompletion(typed, first)).toBe(expected);
  });
});

describe('typedParts', () => {
  const marked = (text: string, typed: string) =>
    typedParts(text, typed)
      .map((p) => (p.typed ? `[${p.text}]` : p.text))
      .join('');
  it.each([
    ['the start', 'garage', 'ga', '[ga]rage'],
    ['without regard to case', 'Stat', 'st', '[St]at'],
    ['after a vorn: prefix', 'gallery', 'vorn://gal', '[gal]lery'],
    ['each word where it starts a word', 'nolt -> my hiv test results', 'test hiv', 'nolt -> my [hiv] [test] results'],
    ['not inside a word', 'garage.vorn/?q=cheap tires', 'ire', 'garage.vorn/?q=cheap tires'],
    ['nothing typed', 'garage', '', 'garage'],
    ['all of it', 'maps', 'MAPS', '[maps]'],
  ])('%s', (_name, text, typed, expected) => {
    expect(marked(text, typed)).toBe(expected);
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
