// The icons of the tabs' realm pages, by tab id. A tab shows its icon only
// while its page is a realm's: a built-in page or a result has none.
import { currentContent } from './history';
import type { ContentTab } from './history';

export type TabIcons = Readonly<Record<string, string>>;

/** `icons` with tab `tab`'s icon set, or dropped for null; the same object when nothing changes. */
export function withIcon(icons: TabIcons, tab: string, icon: string | null): TabIcons {
  if ((icons[tab] ?? null) === icon) return icons;
  const next = { ...icons };
  if (icon === null) delete next[tab];
  else next[tab] = icon;
  return next;
}

/** The icon `tab` shows, if any. */
export function iconOf(icons: TabIcons, tab: ContentTab): string | null {
  return currentContent(tab) !== null ? (icons[tab.id] ?? null) : null;
}
