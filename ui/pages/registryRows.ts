// The registry page's rows, counts and filter as plain functions, so the
// table, the counts line and the benchmark all agree on one derivation.

import type { PublicCompute, RegistrySnapshot } from '../bridge/types';

export interface RegistryRow {
  name: string;
  label: string;
  class: string;
  region: string;
  kinds: string[];
  nodeOnline: boolean;
  computeOnline: boolean;
  freeSlots: number;
  replicas: number;
  computeStatus: string | null;
  image: string;
  registeredAt: string;
}

/**
 * The registry site's own snapshot may carry a ready-made `entries` list of
 * registered entities; the backend's decoded snapshot never does.
 */
export type SnapshotWithEntries = RegistrySnapshot & { entries?: unknown };

function computeRow(c: PublicCompute): RegistryRow {
  return {
    name: c.name,
    label: c.label || c.name,
    class: c.class,
    region: '—',
    kinds: ['compute'],
    nodeOnline: false,
    computeOnline: c.status === 'available' || c.status === 'busy',
    freeSlots: c.freeSlots ?? 0,
    replicas: c.replicas ?? 1,
    computeStatus: c.status,
    image: c.image,
    registeredAt: c.lastSeen ?? '',
  };
}

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** `entries` when the snapshot carries that list (even empty), else one row per compute. */
export function registryRows(snapshot: SnapshotWithEntries | null): RegistryRow[] {
  if (!isRecord(snapshot)) return [];
  if (Array.isArray(snapshot.entries)) {
    // Taken as the registry wrote them; only non-objects are dropped, since
    // a row without a record cannot even carry a name.
    return snapshot.entries.filter(isRecord) as unknown as RegistryRow[];
  }
  const computes = Array.isArray(snapshot.computes) ? snapshot.computes : [];
  return computes.filter((c): c is PublicCompute => isRecord(c)).map(computeRow);
}

export function onlineRows(rows: RegistryRow[], onlineOnly: boolean): RegistryRow[] {
  if (!onlineOnly) return rows;
  return rows.filter((r) => r.nodeOnline === true || r.computeOnline === true);
}

function figure(v: unknown): string | null {
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  if (typeof v === 'string' && v.length > 0) return v;
  return null;
}

/** The counts line; `rows` are the derived rows before the "Online only" filter. */
export function registryCounts(snapshot: SnapshotWithEntries | null, rows: RegistryRow[]): string {
  const stats = isRecord(snapshot) && isRecord(snapshot.stats) ? snapshot.stats : {};
  const registered = figure(stats['registered']) ?? String(rows.length);
  const nodes = figure(stats['registeredNodes']) ?? '—';
  const computes = figure(stats['registeredComputes']) ?? '—';
  return `${registered} registered · ${nodes} nodes · ${computes} computes`;
}

export function rowKinds(row: RegistryRow): string[] {
  return Array.isArray(row.kinds) ? row.kinds.filter((k): k is string => typeof k === 'string') : [];
}

export function kindsText(row: RegistryRow): string {
  const kinds = rowKinds(row);
  return kinds.length === 0 ? '—' : kinds.join(' + ');
}

/** The Compute column, or null when the row is not a compute. */
export function computeCell(row: RegistryRow): string | null {
  if (!rowKinds(row).includes('compute')) return null;
  const status = row.computeStatus || 'idle';
  const replicas = typeof row.replicas === 'number' ? row.replicas : 0;
  if (replicas > 0) return `${status} · ${row.freeSlots ?? 0}/${replicas}`;
  return status;
}

/** The Node column's chip state, or null when the row is not a node. */
export function nodeCell(row: RegistryRow): 'online' | 'offline' | null {
  if (!rowKinds(row).includes('node')) return null;
  return row.nodeOnline === true ? 'online' : 'offline';
}

/**
 * Keys for the table: the name, with a counter for a name met again (two
 * operators may publish computes under the same name).
 */
export function rowKeys(rows: RegistryRow[]): string[] {
  const seen = new Map<string, number>();
  return rows.map((r) => {
    const name = typeof r.name === 'string' ? r.name : '';
    const n = (seen.get(name) ?? 0) + 1;
    seen.set(name, n);
    return n === 1 ? name : `${name}#${n}`;
  });
}
