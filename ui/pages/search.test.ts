import { describe, expect, it } from 'vitest';
import type { PublicCompute } from '../bridge/types';
import { matchDetail, MAX_MATCHES, scoreCompute, searchComputes } from './search';

function compute(name: string, extra: Partial<PublicCompute> = {}): PublicCompute {
  return { id: `id-${name}`, name, nodeId: 'n1', image: '', visibility: 'public', class: 'small', status: 'available', ...extra };
}

describe('scoreCompute', () => {
  const cases: Array<[string, PublicCompute, string, number]> = [
    ['whole query inside the name', compute('gpu-box'), 'gpu', 100],
    ['whole query inside the image', compute('alpha', { image: 'acme/gpu-runner' }), 'gpu', 100],
    ['nothing matches', compute('beta', { image: 'nginx' }), 'gpu', 0],
    ['query matched without regard to case', compute('Garage', { label: 'Tyre Shop' }), 'TYRE shop', 100],
    ['two words each only in other fields', compute('alpha', { image: 'ollama', class: 'large' }), 'ollama large-ish', 10],
    ['two words in other fields, not adjacent', compute('alpha', { image: 'ollama', class: 'large' }), 'large ollama', 20],
    ['a word equal to the name', compute('garage', { image: 'x' }), 'garage tires', 50],
    ['a word inside the name', compute('garage-7'), 'garage tires', 25],
    ['name, then text, per word', compute('garage', { image: 'tires/api' }), 'garage tires please', 60],
    ['one-character words are not tokens', compute('alpha', { image: 'b' }), 'x b', 0],
    ['backend is part of the text', compute('alpha', { backend: 'docker' }), 'docker', 100],
    ['status is part of the text', compute('alpha', { status: 'busy' }), 'busy', 100],
    ['absent label and backend count as empty', compute('alpha', { label: undefined, backend: undefined }), 'undefined', 0],
    ['fields join with single spaces', compute('alpha', { label: 'beta' }), 'alpha beta', 100],
  ];
  it.each(cases)('%s', (_why, c, query, expected) => {
    expect(scoreCompute(c, query)).toBe(expected);
  });
});

describe('searchComputes', () => {
  it('lists the gpu example and leaves out the compute that does not match', () => {
    const list = [compute('gpu-box'), compute('alpha', { image: 'gpu/worker' }), compute('beta')];
    expect(searchComputes(list, 'gpu').map((m) => [m.compute.name, m.score])).toEqual([
      ['gpu-box', 100],
      ['alpha', 100],
    ]);
  });

  it('orders by falling score and keeps snapshot order among equal scores', () => {
    const list = [
      compute('c-text', { image: 'tires' }), // 10
      compute('garage'), // 50
      compute('d-text', { class: 'tires' }), // 10
      compute('garage-b'), // 25
      compute('garage-a'), // 25
    ];
    expect(searchComputes(list, 'garage tires').map((m) => m.compute.name)).toEqual(['garage', 'garage-b', 'garage-a', 'c-text', 'd-text']);
  });

  it('lists at most 40, keeping the highest scores', () => {
    const weak = Array.from({ length: 45 }, (_, i) => compute(`n${i}`, { image: 'tires' }));
    const strong = Array.from({ length: 5 }, (_, i) => compute(`garage${i}`));
    const matches = searchComputes([...weak, ...strong], 'garage tires');
    expect(matches).toHaveLength(MAX_MATCHES);
    expect(matches.slice(0, 5).map((m) => m.compute.name)).toEqual(strong.map((c) => c.name));
    expect(matches.at(-1)!.compute.name).toBe('n34');
  });

  it('has nothing to list without computes', () => {
    expect(searchComputes(undefined, 'gpu')).toEqual([]);
    expect(searchComputes(null, 'gpu')).toEqual([]);
  });
});

describe('matchDetail', () => {
  it.each<[string, Partial<PublicCompute>, string]>([
    ['with an image', { image: 'acme/x' }, 'available · public · small · acme/x'],
    ['without an image', { image: '' }, 'available · public · small'],
  ])('%s', (_why, extra, expected) => {
    expect(matchDetail(compute('a', extra))).toBe(expected);
  });
});
