import type { RegistrySnapshot } from '../bridge/types';

export interface FooterFigures {
  phase: string | null;
  peers: number | null;
  computes: number | null;
}

export const UNKNOWN_FIGURES: FooterFigures = { phase: null, peers: null, computes: null };

/** Peers are the distinct node ids over `nodes` and `peers` together. */
export function footerFigures(snapshot: RegistrySnapshot | null): FooterFigures {
  if (snapshot === null || typeof snapshot !== 'object') return UNKNOWN_FIGURES;
  const ids = new Set<string>();
  for (const list of [snapshot.nodes, snapshot.peers]) {
    if (!Array.isArray(list)) continue;
    for (const node of list) if (node && typeof node.id === 'string') ids.add(node.id);
  }
  const total = snapshot.computeStats?.['total'];
  const computes = typeof total === 'number' ? total : Array.isArray(snapshot.computes) ? snapshot.computes.length : null;
  return { phase: typeof snapshot.phase === 'string' ? snapshot.phase : null, peers: ids.size, computes };
}
