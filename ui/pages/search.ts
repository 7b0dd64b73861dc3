// Registry search of the built-in term. It runs in the page over the one
// snapshot it fetched, so a query never costs a request; each compute's
// lower-cased text is built once per snapshot, not once per query.

import type { PublicCompute } from '../bridge/types';

export const MAX_MATCHES = 40;

export interface SearchMatch {
  compute: PublicCompute;
  score: number;
}

function field(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

export function computeText(c: PublicCompute): string {
  return [c.name, c.label, c.image, c.class, c.status, c.backend].map(field).join(' ').toLowerCase();
}

export function queryTokens(q: string): string[] {
  return q.split(/\s+/).filter((w) => [...w].length > 1);
}

function scorePrepared(name: string, text: string, q: string, tokens: string[]): number {
  if (text.includes(q)) return 100;
  let score = 0;
  for (const t of tokens) {
    if (name === t) score += 50;
    else if (name.includes(t)) score += 25;
    else if (text.includes(t)) score += 10;
  }
  return score;
}

export function scoreCompute(c: PublicCompute, query: string): number {
  const q = query.toLowerCase();
  return scorePrepared(field(c.name).toLowerCase(), computeText(c), q, queryTokens(q));
}

export interface PreparedComputes {
  computes: PublicCompute[];
  names: string[];
  texts: string[];
}

export function prepareComputes(computes: readonly PublicCompute[] | null | undefined): PreparedComputes {
  const list = Array.isArray(computes) ? computes.filter((c) => typeof c === 'object' && c !== null) : [];
  return {
    computes: list,
    names: list.map((c) => field(c.name).toLowerCase()),
    texts: list.map(computeText),
  };
}

/** Best first; equal scores keep the snapshot's order; at most `limit`. */
export function searchPrepared(prepared: PreparedComputes, query: string, limit = MAX_MATCHES): SearchMatch[] {
  const q = query.toLowerCase();
  const tokens = queryTokens(q);
  const matches: SearchMatch[] = [];
  for (let i = 0; i < prepared.computes.length; i++) {
    const score = scorePrepared(prepared.names[i]!, prepared.texts[i]!, q, tokens);
    if (score > 0) matches.push({ compute: prepared.computes[i]!, score });
  }
  // Array sort is stable, which is what keeps equal scores in snapshot order.
  matches.sort((a, b) => b.score - a.score);
  return matches.slice(0, limit);
}

export function searchComputes(computes: readonly PublicCompute[] | null | undefined, query: string): SearchMatch[] {
  return searchPrepared(prepareComputes(computes), query);
}

/** The detail line under a match's address. */
export function matchDetail(c: PublicCompute): string {
  const parts = [field(c.status), field(c.visibility), field(c.class)].join(' · ');
  return c.image ? `${parts} · ${c.image}` : parts;
}
