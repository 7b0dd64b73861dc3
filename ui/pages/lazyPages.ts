import { lazyPage } from '../lazy';

// Built-in pages that the home tab never shows, fetched when first visited:
// the registry table, the settings, and the longer documents.
export const RegistryPage = lazyPage(() => import('./RegistryPage').then((m) => m.RegistryPage));
export const SettingsPage = lazyPage(() => import('./SettingsPage').then((m) => m.SettingsPage));
export const StatusPage = lazyPage(() => import('./StatusPage').then((m) => m.StatusPage));
export const HelpPage = lazyPage(() => import('./HelpPage').then((m) => m.HelpPage));
export const SitePage = lazyPage(() => import('./SitePage').then((m) => m.SitePage));

/** Fetches every page above, for callers that must draw them without a wait. */
export function preloadPages(): Promise<void> {
  return Promise.all([RegistryPage, SettingsPage, StatusPage, HelpPage, SitePage].map((page) => page.preload())).then(() => undefined);
}
