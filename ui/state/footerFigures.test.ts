import { describe, expect, it } from 'vitest';
import type { RegistrySnapshot } from '../bridge/types';
import { footerFigures } from './footerFigures';

const node = (id: string) => ({ id, label: id, class: 'c', region: 'r', status: 's' });

describe('footerFigures', () => {
  it.each([
    ['nothing', null, { phase: null, peers: null, computes: null }],
    ['empty snapshot', {}, { phase: null, peers: 0, computes: null }],
    ['distinct ids over nodes and peers', { phase: '2', nodes: [node('a'), node('b')], peers: [node('b'), node('c')] }, { phase: '2', peers: 3, computes: null }],
    ['computeStats total wins', { computes: [{}, {}] as never, computeStats: { total: 9 } }, { phase: null, peers: 0, computes: 9 }],
    ['length of computes otherwise', { computes: [{}, {}] as never, computeStats: { total: 'x' } }, { phase: null, peers: 0, computes: 2 }],
  ] as [string, RegistrySnapshot | null, unknown][])('%s', (_n, snapshot, expected) => {
    expect(footerFigures(snapshot)).toEqual(expected);
  });
});
