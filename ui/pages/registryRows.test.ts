import { describe, expect, it } from 'vitest';
import type { PublicCompute } from '../bridge/types';
import { computeCell, kindsText, nodeCell, onlineRows, registryCounts, registryRows, rowKeys } from './registryRows';
import type { RegistryRow, SnapshotWithEntries } from './registryRows';

const c = (name: string, extra: Partial<PublicCompute> = {}): PublicCompute => ({
  id: `id-${name}`,
  name,
  nodeId: 'n',
  image: 'img',
  visibility: 'public',
  class: 'small',
  status: 'available',
  ...extra,
});

const row = (extra: Partial<RegistryRow>): RegistryRow => ({
  name: 'r',
  label: 'R',
  class: 'small',
  region: 'eu',
  kinds: ['node', 'compute'],
  nodeOnline: false,
  computeOnline: false,
  freeSlots: 0,
  replicas: 1,
  computeStatus: 'idle',
  image: '',
  registeredAt: '',
  ...extra,
});

describe('registryRows', () => {
  it('takes the entries as they are when the snapshot carries them', () => {
    const entries = [row({ name: 'a' }), row({ name: 'b', kinds: ['node'] })];
    expect(registryRows({ entries, computes: [c('x')] })).toEqual(entries);
  });

  it('an empty entries list still wins over the computes', () => {
    expect(registryRows({ entries: [], computes: [c('x')] })).toEqual([]);
  });

  it('turns each compute into a row when there are no entries', () => {
    const rows = registryRows({
      computes: [c('alpha', { label: 'Alpha', freeSlots: 2, replicas: 3, lastSeen: '2026-01-01' }), c('beta', { status: 'busy' }), c('gamma', { status: 'offline', label: '' })],
    });
    expect(rows[0]).toEqual({
      name: 'alpha',
      label: 'Alpha',
      class: 'small',
      region: '—',
      kinds: ['compute'],
      nodeOnline: false,
      computeOnline: true,
      freeSlots: 2,
      replicas: 3,
      computeStatus: 'available',
      image: 'img',
      registeredAt: '2026-01-01',
    });
    expect(rows.map((r) => [r.label, r.computeOnline, r.freeSlots, r.replicas, r.registeredAt])).toEqual([
      ['Alpha', true, 2, 3, '2026-01-01'],
      ['beta', true, 0, 1, ''],
      ['gamma', false, 0, 1, ''],
    ]);
  });

  it.each<[string, SnapshotWithEntries | null]>([
    ['no snapshot', null],
    ['no computes', {}],
    ['computes not a list', { computes: 'x' as unknown as PublicCompute[] }],
  ])('has no rows with %s', (_why, snap) => {
    expect(registryRows(snap)).toEqual([]);
  });
});

describe('onlineRows', () => {
  const rows = [row({ name: 'node-on', nodeOnline: true }), row({ name: 'compute-on', computeOnline: true }), row({ name: 'both-off' })];
  it.each<[boolean, string[]]>([
    [false, ['node-on', 'compute-on', 'both-off']],
    [true, ['node-on', 'compute-on']],
  ])('online only %s', (on, names) => {
    expect(onlineRows(rows, on).map((r) => r.name)).toEqual(names);
  });
  it('leaves nothing when no row is online', () => {
    expect(onlineRows([row({})], true)).toEqual([]);
  });
});

describe('registryCounts', () => {
  const rows = [row({}), row({}), row({})];
  it.each<[string, SnapshotWithEntries, string]>([
    ['all stats given', { stats: { registered: 9, registeredNodes: 4, registeredComputes: 5 } }, '9 registered · 4 nodes · 5 computes'],
    ['zero is a figure, not a gap', { stats: { registered: 0, registeredNodes: 0, registeredComputes: 0 } }, '0 registered · 0 nodes · 0 computes'],
    ['no stats: row count and dashes', {}, '3 registered · — nodes · — computes'],
    ['partial stats', { stats: { registeredComputes: 2 } }, '3 registered · — nodes · 2 computes'],
    ['stats of the wrong type are ignored', { stats: { registered: null, registeredNodes: {} } }, '3 registered · — nodes · — computes'],
  ])('%s', (_why, snap, expected) => {
    expect(registryCounts(snap, rows)).toBe(expected);
  });
});

describe('row cells', () => {
  it.each<[string, Partial<RegistryRow>, string, string | null, 'online' | 'offline' | null]>([
    ['node and compute', { kinds: ['node', 'compute'], nodeOnline: true, computeStatus: 'available', freeSlots: 1, replicas: 2 }, 'node + compute', 'available · 1/2', 'online'],
    ['compute only, no replicas', { kinds: ['compute'], computeStatus: 'busy', replicas: 0 }, 'compute', 'busy', null],
    ['compute without status', { kinds: ['compute'], computeStatus: null, freeSlots: 0, replicas: 1 }, 'compute', 'idle · 0/1', null],
    ['node offline', { kinds: ['node'], nodeOnline: false }, 'node', null, 'offline'],
    ['no kinds', { kinds: [] }, '—', null, null],
  ])('%s', (_why, extra, kinds, compute, node) => {
    const r = row(extra);
    expect([kindsText(r), computeCell(r), nodeCell(r)]).toEqual([kinds, compute, node]);
  });
});

describe('rowKeys', () => {
  it('keeps names as keys and tells repeated names apart', () => {
    const names = ['shop', 'garage', 'shop', 'Garage', 'shop'];
    expect(rowKeys(names.map((name) => row({ name })))).toEqual(['shop', 'garage', 'shop#2', 'Garage', 'shop#3']);
  });
});
