// What the interface does for the content view's requests: a link to
// another realm, a new tab asked for by the page, a chrome shortcut typed
// while the content had the focus. Plain decisions; the app root runs them.
import { currentContent } from './history';
import type { ContentTab } from './history';
import { realmOnGateway } from './target';
import type { ContentTarget } from './target';

export type OpenRealmPlan = { kind: 'navigate'; input: string } | { kind: 'content'; target: ContentTarget } | null;

/**
 * A link to another realm: a `vorn:` link is navigated as typed input; a
 * gateway URL opens that realm's content in the tab, through the gateway of
 * the content that linked to it. Null when neither can be done.
 */
export function openRealmPlan(tab: ContentTab, event: { input?: string; label?: string; url?: string }): OpenRealmPlan {
  if (event.input !== undefined && event.input.trim().length > 0) return { kind: 'navigate', input: event.input };
  if (event.label === undefined) return null;
  const target = realmOnGateway(currentContent(tab)?.gateway ?? null, event.label, event.url);
  return target === null ? null : { kind: 'content', target };
}

/**
 * The content of a new tab the page asked for (`target=_blank`,
 * `window.open`): the URL in the realm of the tab that asked, or null when
 * that tab shows no content or the URL lies outside its realm.
 */
export function newTabTarget(tab: ContentTab, event: { url: string }): ContentTarget | null {
  const current = currentContent(tab);
  if (current === null || !event.url.startsWith(current.base)) return null;
  return { label: current.label, base: current.base, gateway: current.gateway, url: event.url };
}

export interface TypedShortcut {
  key: string;
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
}

/**
 * A shortcut typed in the content, as the key press played to the
 * interface's own key handlers (tab shortcuts, Ctrl+L, history moves), as
 * if typed there.
 */
export function shortcutKeyInit(typed: TypedShortcut): KeyboardEventInit {
  return { key: typed.key, ctrlKey: typed.ctrl, shiftKey: typed.shift, altKey: typed.alt, bubbles: true, cancelable: true };
}
