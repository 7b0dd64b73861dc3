// One wrapper per backend command the interface uses. Each tries the shell's
// command first and treats any rejection (no shell, command error, transport
// failure) as the signal to use its own fallback, so callers never need to
// know whether they run inside the NOLT window or in a plain browser.

import { hasShell, invoke } from './invoke';
import { registryGet } from './http';
import { buildBrowserTermMap, resolveInBrowser } from './resolver';
import type {
  BrowserStatus,
  ComputesResponse,
  NameEntry,
  NamesAnswer,
  NavigateResult,
  RealmMarks,
  RegistrySnapshot,
  SettingsAnswer,
  SettingsReport,
  TermRecord,
} from './types';

async function attempt<T>(command: string, args?: Record<string, unknown>): Promise<{ ok: true; value: T } | { ok: false }> {
  try {
    return { ok: true, value: await invoke<T>(command, args ?? {}) };
  } catch {
    return { ok: false };
  }
}

export async function listComputes(availableOnly = false): Promise<ComputesResponse | null> {
  const r = await attempt<ComputesResponse>('list_computes', { availableOnly });
  if (r.ok) return r.value;
  return registryGet<ComputesResponse>(availableOnly ? '/api/registry/computes?available=1' : '/api/registry/computes');
}

/** Reads the `list_names` form: [label, origin] pairs; anything else is skipped. */
export function nameEntries(value: unknown): NameEntry[] {
  if (!Array.isArray(value)) return [];
  const entries: NameEntry[] = [];
  for (const pair of value) {
    if (Array.isArray(pair) && typeof pair[0] === 'string') {
      entries.push({ label: pair[0], origin: typeof pair[1] === 'string' ? pair[1] : '' });
    }
  }
  return entries;
}

/** The local name map with each name's origin; empty outside the shell. */
export async function listNameEntries(): Promise<NameEntry[]> {
  const r = await attempt<unknown>('list_names');
  return r.ok ? nameEntries(r.value) : [];
}

/** The names of the local name map; empty outside the shell. */
export async function listNames(): Promise<string[]> {
  return (await listNameEntries()).map((entry) => entry.label);
}

/** What a name change answers when there is no names file to change. */
export const NAMES_NEED_THE_APP = 'Local names are kept by the NOLT app; this page runs without it.';

// A change of the name map answers the whole map after the change, or the
// command's own error text, shown to the user as it comes.
async function changeNames(command: string, args: Record<string, unknown>): Promise<NamesAnswer> {
  if (!hasShell()) return { ok: false, error: NAMES_NEED_THE_APP };
  try {
    return { ok: true, names: nameEntries(await invoke<unknown>(command, args)) };
  } catch (error) {
    return { ok: false, error: typeof error === 'string' ? error : String((error as Error | null)?.message ?? error) };
  }
}

/** Adds or replaces the local name `label`, pointing at `origin`. */
export function setName(label: string, origin: string): Promise<NamesAnswer> {
  return changeNames('set_name', { label, origin });
}

/** Removes the local name `label`; a label that is not there leaves the map unchanged. */
export function removeName(label: string): Promise<NamesAnswer> {
  return changeNames('remove_name', { label });
}

/** What a settings change answers when there is no settings file to change. */
export const SETTINGS_NEED_THE_APP = 'Settings are kept by the NOLT app; this page runs without it.';

/** The saved settings; null outside the shell, where there are none. */
export async function getSettings(): Promise<SettingsReport | null> {
  const r = await attempt<SettingsReport>('get_settings');
  return r.ok ? r.value : null;
}

/** Saves the Live realm tabs setting (the number as typed). Answers the settings after the change, or the refusal. */
export async function setLiveRealmTabs(count: string): Promise<SettingsAnswer> {
  if (!hasShell()) return { ok: false, error: SETTINGS_NEED_THE_APP };
  try {
    return { ok: true, settings: await invoke<SettingsReport>('set_live_realm_tabs', { count }) };
  } catch (error) {
    return { ok: false, error: typeof error === 'string' ? error : String((error as Error | null)?.message ?? error) };
  }
}

/** Saves the Gateway setting; "" clears it. Answers the settings after the change, or the refusal. */
export async function setGateway(url: string): Promise<SettingsAnswer> {
  if (!hasShell()) return { ok: false, error: SETTINGS_NEED_THE_APP };
  try {
    return { ok: true, settings: await invoke<SettingsReport>('set_gateway', { url }) };
  } catch (error) {
    return { ok: false, error: typeof error === 'string' ? error : String((error as Error | null)?.message ?? error) };
  }
}

function computeNames(response: ComputesResponse | null): string[] {
  const list = Array.isArray(response?.computes) ? response!.computes! : [];
  return list.map((c) => c?.name).filter((n): n is string => typeof n === 'string');
}

/** The browser-only term map, fetched anew from its sources. */
export async function browserTermMap(): Promise<Map<string, TermRecord>> {
  const [names, computes] = await Promise.all([listNames(), listComputes(false)]);
  return buildBrowserTermMap(names, computeNames(computes));
}

export async function listTerms(): Promise<TermRecord[]> {
  const r = await attempt<TermRecord[]>('list_terms');
  if (r.ok && Array.isArray(r.value)) return r.value;
  return [...(await browserTermMap()).values()];
}

export async function browserStatus(): Promise<BrowserStatus | null> {
  const r = await attempt<BrowserStatus>('browser_status');
  return r.ok ? r.value : null;
}

export async function registrySnapshot(): Promise<RegistrySnapshot | null> {
  const r = await attempt<RegistrySnapshot>('registry_snapshot');
  if (r.ok) return r.value;
  const snapshot = await registryGet<RegistrySnapshot>('/api/registry');
  if (snapshot === null || typeof snapshot !== 'object') return null;
  if (!Array.isArray(snapshot.computes) || snapshot.computes.length === 0) {
    const computes = await listComputes(false);
    if (computes !== null) {
      snapshot.computes = Array.isArray(computes.computes) ? computes.computes : [];
      snapshot.computeStats = computes.stats ?? null;
    }
  }
  return snapshot;
}

export async function realmBadges(realm: string): Promise<RealmMarks | null> {
  const r = await attempt<RealmMarks>('realm_badges', { realm });
  if (r.ok) return r.value;
  const entity = await registryGet<{ badges?: RealmMarks }>(`/api/registry/entity?realm=${encodeURIComponent(realm)}`);
  return entity?.badges ?? null;
}

/**
 * Resolves typed text for a tab. Falls back to resolving in the page; only a
 * failure of that fallback itself rejects.
 */
export async function navigate(input: string): Promise<NavigateResult> {
  const r = await attempt<NavigateResult>('navigate', { input });
  if (r.ok) return r.value;
  const [names, computes] = await Promise.all([listNames(), listComputes(false)]);
  const list = Array.isArray(computes?.computes) ? computes!.computes! : [];
  return resolveInBrowser(input, { computes: list, terms: buildBrowserTermMap(names, computeNames(computes)) });
}
