// Address rules used when the backend cannot be asked (an ordinary browser,
// or a failed `navigate`). Deliberately simpler than the backend: no
// gateway, no local pages, and local names count as registered terms.

import type { BuiltinPage, NavigateResult, PublicCompute, ResolveHit, TermRecord, VornUrl } from './types';
import { asciiLower, display_url, normalize_term, parse_term_input, trim } from './termText';

export const BUILTIN_TERM: TermRecord = {
  term: 'nolt',
  handler: 'nolt',
  description: 'Search the public nolt registry',
  source: 'builtin',
  origin: null,
};

export const BUILTIN_LABELS: Readonly<Record<string, BuiltinPage>> = {
  home: 'home',
  start: 'home',
  newtab: 'home',
  vorn: 'site',
  www: 'site',
  site: 'site',
  registry: 'registry',
  peers: 'registry',
  computes: 'registry',
  status: 'status',
  about: 'status',
  help: 'help',
  docs: 'help',
  settings: 'settings',
  config: 'settings',
  prefs: 'settings',
  error: 'error',
};

export function from_label(label: string): BuiltinPage | null {
  return Object.prototype.hasOwnProperty.call(BUILTIN_LABELS, label) ? BUILTIN_LABELS[label]! : null;
}

/** A label an address can carry: 1 to 63 of a-z, 0-9 and "-", a letter or digit at each end. */
export function isVornLabel(label: string): boolean {
  return /^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?$/.test(label);
}

/**
 * What typing a label of the local name map opens, with nothing published on
 * the registry: "name" the entry itself; "not_a_name" never, since no address
 * carries that label; "builtin_page" and "builtin_term" always the browser's
 * own page or search term, which answer before any local name. The label is
 * read as the map stores it (trimmed, ASCII letters lower-cased).
 */
export type NameReach = 'name' | 'not_a_name' | 'builtin_page' | 'builtin_term';

export function nameReach(label: string): NameReach {
  const stored = asciiLower(trim(label));
  if (!isVornLabel(stored)) return 'not_a_name';
  if (from_label(stored) !== null) return 'builtin_page';
  if (stored === BUILTIN_TERM.term) return 'builtin_term';
  return 'name';
}

/**
 * The browser-only term map, keyed by normalised term. Earlier entries win:
 * the built-in term, then local names, then compute names.
 */
export function buildBrowserTermMap(localNames: readonly string[], computeNames: readonly string[]): Map<string, TermRecord> {
  const map = new Map<string, TermRecord>();
  map.set(BUILTIN_TERM.term, { ...BUILTIN_TERM });
  const add = (name: string, description: string, source: string) => {
    const key = normalize_term(name);
    if (key.length === 0 || map.has(key)) return;
    map.set(key, { term: key, handler: 'prompt', description, source, origin: null });
  };
  for (const name of localNames) add(name, 'Local name map', 'local');
  for (const name of computeNames) add(name, 'Registered on the public nolt', 'nolt');
  return map;
}

/** Picks among computes of the same name: available and public first. */
export function find_compute_for_label(computes: readonly PublicCompute[], label: string): PublicCompute | null {
  const key = asciiLower(trim(label));
  if (key.length === 0) return null;
  const candidates = computes.filter((c) => typeof c.name === 'string' && asciiLower(c.name) === key);
  if (candidates.length === 0) return null;
  return (
    candidates.find((c) => c.status === 'available' && c.visibility === 'public') ??
    candidates.find((c) => c.status === 'available') ??
    candidates.find((c) => c.visibility === 'public') ??
    candidates[0]!
  );
}

function webAddress(t: string): VornUrl {
  const scheme = asciiLower(t).startsWith('https://') ? 'https' : 'http';
  try {
    const u = new URL(t);
    return {
      scheme: u.protocol === 'https:' ? 'https' : 'http',
      label: '',
      host: u.host,
      path: u.pathname || '/',
      query: u.search.length > 1 ? u.search.slice(1) : null,
      fragment: u.hash.length > 1 ? u.hash.slice(1) : null,
      display: u.href,
    };
  } catch {
    return { scheme, label: '', host: '', path: '/', query: null, fragment: null, display: t };
  }
}

export interface BrowserResolveData {
  computes: readonly PublicCompute[];
  terms: ReadonlyMap<string, TermRecord>;
}

/**
 * What the typed text addresses, read as simply as the interface needs: a web
 * address through the page's URL parser, anything else as a vorn name with a
 * path. Simpler than the backend's reading on purpose: no label rules beyond
 * the dot, and no query or fragment.
 */
export function readAddress(input: string): { url: VornUrl } | { error: string } {
  const t = trim(input);
  const lower = asciiLower(t);
  if (lower.startsWith('http://') || lower.startsWith('https://')) return { url: webAddress(t) };

  const rest = lower.startsWith('vorn://') ? t.slice(7) : lower.startsWith('vorn:') ? t.slice(5) : t;
  const cut = rest.search(/[/?#]/);
  let name = trim(cut < 0 ? rest : rest.slice(0, cut));
  // One trailing dot only, where the backend drops them all: one ends a full
  // name ("garage.vorn."); more are refused here rather than guessed at.
  if (name.endsWith('.')) name = name.slice(0, -1);
  name = asciiLower(name);
  const beforeSuffix = name;
  if (name.endsWith('.vorn')) name = name.slice(0, -5);
  // One refusal where the backend has several: what is no single label cannot
  // be looked up at all, and any other bad label simply shows "not found".
  if (name.length === 0 || name.includes('.')) return { error: `invalid VORN name: ${beforeSuffix}` };
  const tail = cut < 0 ? '' : rest.slice(cut);
  const pathEnd = tail.search(/[?#]/);
  const pathText = pathEnd < 0 ? tail : tail.slice(0, pathEnd);
  return { url: vornAddress(name, pathText.startsWith('/') ? pathText : '/') };
}

function vornAddress(label: string, path: string): VornUrl {
  return {
    scheme: 'vorn',
    label,
    host: `${label}.vorn`,
    path,
    query: null,
    fragment: null,
    display: `vorn://${label}.vorn${path}`,
  };
}

export function resolveInBrowser(input: string, data: BrowserResolveData): NavigateResult {
  const read = readAddress(input);
  if ('error' in read) return { input, url: null, hit: { kind: 'error', message: read.error }, error: read.error };
  const { url: typed } = read;
  if (typed.scheme !== 'vorn') return { input, url: typed, hit: { kind: 'legacy', url: typed.display }, error: null };
  const address = (label: string): VornUrl => vornAddress(label, typed.path);

  const parsed = parse_term_input(input);
  if (parsed) {
    const record = data.terms.get(parsed.term) ?? null;
    const takesTermPath =
      (record !== null || parsed.form === 'arrow' || parsed.form === 'colon' || (parsed.form === 'speech' && parsed.query.length > 0)) &&
      (record === null || record.handler !== 'navigate' || parsed.query.length > 0);
    if (takesTermPath) {
      const T = parsed.term;
      const Q = parsed.query;
      if (record !== null && Q.length === 0 && record.handler !== 'nolt') {
        const page = from_label(T);
        if (page) return { input, url: address(T), hit: { kind: 'builtin', page, label: T }, error: null };
      }
      if (record === null) {
        return {
          input,
          url: { ...address(T), path: '/', display: `vorn://${T}.vorn/` },
          hit: { kind: 'term_unregistered', label: T, query: Q, message: `\u00ab${T}\u00bb is not on the network term registry` },
          error: `term \u00ab${T}\u00bb is not registered`,
        };
      }
      return {
        input,
        url: { ...address(T), query: Q.length > 0 ? `q=${Q}` : null, display: display_url(T, Q) },
        hit: {
          kind: 'term',
          label: T,
          query: Q,
          handler: record.handler,
          source: record.source,
          description: record.description ?? null,
          needsPrompt: Q.length === 0,
        },
        error: null,
      };
    }
  }

  return { input, url: typed, hit: resolveLabel(typed.label, data.computes), error: null };
}

function resolveLabel(label: string, computes: readonly PublicCompute[]): ResolveHit {
  const page = from_label(label);
  if (page) return { kind: 'builtin', page, label };
  const c = find_compute_for_label(computes, label);
  if (c) {
    return {
      kind: 'nolt',
      label,
      computeId: c.id,
      name: c.name,
      nodeId: c.nodeId,
      image: c.image,
      visibility: c.visibility,
      status: c.status,
      freeSlots: c.freeSlots ?? 0,
      replicas: c.replicas ?? 1,
      class: c.class,
      backend: c.backend ?? 'docker',
    };
  }
  return { kind: 'not_found', label, message: `Compute \u00ab${label}\u00bb not found on the nolt \u2014 try registry.vorn` };
}
