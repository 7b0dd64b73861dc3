// The shell's reports about the content views, read into typed events. A
// payload that does not have the expected shape is dropped: the shell and
// the interface are built together, so a mismatch is a bug to notice, not
// a state to show.
import { listen } from '../bridge/shell/events';

export type ContentEvent =
  | { kind: 'committed'; tab: string; url: string; display: string; traversal: boolean; same_document: boolean }
  | { kind: 'title'; tab: string; title: string }
  | { kind: 'progress'; tab: string; progress: number; loading: boolean }
  | { kind: 'open_realm'; tab: string; input?: string; label?: string; url?: string; newTab?: NewTabPlace }
  | { kind: 'new_tab'; tab: string; url: string; label: string; newTab?: NewTabPlace }
  | { kind: 'failed'; tab: string; failure: 'stopped' | 'unreachable'; message: string; url: string }
  | { kind: 'unresponsive'; tab: string; responsive: boolean }
  | { kind: 'zoom'; tab: string; label: string; percent: number }
  /** Ctrl and the wheel over the tab's page: a step of zoom. */
  | { kind: 'wheel_zoom'; tab: string; move: 'in' | 'out' }
  | { kind: 'shortcut'; key: string; ctrl: boolean; shift: boolean; alt: boolean }
  /** Where the link under the pointer leads ("" once the pointer left it), named as the omnibox would. */
  | { kind: 'link_hover'; tab: string; link: string }
  /** The page's icon for its tab, a PNG as a data: address; null for none. */
  | { kind: 'icon'; tab: string; icon: string | null };

/** Where a tab a link asked for goes: shown at once, or behind the current one (a middle or Ctrl click). */
export type NewTabPlace = 'front' | 'back';

type Fields = Record<string, unknown>;
const PNG_DATA = 'data:image/png;base64,';
/** Absent: undefined; anything but a place: null. */
const newTabPlace = (o: Fields): NewTabPlace | undefined | null =>
  o.newTab === undefined ? undefined : o.newTab === 'front' || o.newTab === 'back' ? o.newTab : null;
const str = (o: Fields, k: string): string | null => (typeof o[k] === 'string' ? (o[k] as string) : null);
const bool = (o: Fields, k: string): boolean | null => (typeof o[k] === 'boolean' ? (o[k] as boolean) : null);
const optionalStr = (o: Fields, k: string): string | undefined | null => (o[k] === undefined || o[k] === null ? undefined : str(o, k));

function allSet<T extends object>(value: T): T | null {
  return Object.values(value).some((v) => v === null) ? null : value;
}

// One reader per event name; each answers null for a payload it cannot read.
const READERS: Record<string, (o: Fields) => ContentEvent | null> = {
  'content.committed': (o) =>
    allSet({
      kind: 'committed' as const,
      tab: str(o, 'tab')!,
      url: str(o, 'url')!,
      display: str(o, 'display')!,
      traversal: bool(o, 'traversal')!,
      same_document: bool(o, 'same_document')!,
    }),
  'content.title': (o) => allSet({ kind: 'title' as const, tab: str(o, 'tab')!, title: str(o, 'title') ?? '' }),
  'content.progress': (o) =>
    allSet({
      kind: 'progress' as const,
      tab: str(o, 'tab')!,
      progress: typeof o.progress === 'number' ? Math.min(1, Math.max(0, o.progress)) : 0,
      loading: bool(o, 'loading')!,
    }),
  'content.open_realm': (o) => {
    const tab = str(o, 'tab');
    const input = optionalStr(o, 'input');
    const label = optionalStr(o, 'label');
    const url = optionalStr(o, 'url');
    const newTab = newTabPlace(o);
    if (tab === null || input === null || label === null || url === null || newTab === null) return null;
    if (input === undefined && label === undefined) return null;
    return { kind: 'open_realm', tab, input, label, url, ...(newTab && { newTab }) };
  },
  'content.new_tab': (o) => {
    const newTab = newTabPlace(o);
    if (newTab === null) return null;
    const event = allSet({ kind: 'new_tab' as const, tab: str(o, 'tab')!, url: str(o, 'url')!, label: str(o, 'label') ?? '' });
    return event && { ...event, ...(newTab && { newTab }) };
  },
  'content.failed': (o) => {
    const failure = o.kind === 'stopped' || o.kind === 'unreachable' ? o.kind : null;
    return allSet({
      kind: 'failed' as const,
      tab: str(o, 'tab')!,
      failure: failure!,
      message: str(o, 'message') ?? '',
      url: str(o, 'url') ?? '',
    });
  },
  'content.unresponsive': (o) => allSet({ kind: 'unresponsive' as const, tab: str(o, 'tab')!, responsive: bool(o, 'responsive')! }),
  'content.zoom': (o) =>
    allSet({
      kind: 'zoom' as const,
      tab: str(o, 'tab')!,
      label: str(o, 'label')!,
      percent: typeof o.percent === 'number' && Number.isInteger(o.percent) && o.percent > 0 ? o.percent : null!,
    }),
  'content.icon': (o) => {
    const tab = str(o, 'tab');
    // null: the page has no icon (any more); a PNG data address otherwise.
    const icon = o.icon === null ? null : typeof o.icon === 'string' && o.icon.startsWith(PNG_DATA) ? o.icon : undefined;
    if (tab === null || icon === undefined) return null;
    return { kind: 'icon', tab, icon };
  },
  'content.link_hover': (o) => allSet({ kind: 'link_hover' as const, tab: str(o, 'tab')!, link: str(o, 'link')! }),
  'content.wheel_zoom': (o) =>
    allSet({ kind: 'wheel_zoom' as const, tab: str(o, 'tab')!, move: o.move === 'in' || o.move === 'out' ? o.move : null! }),
  'content.shortcut': (o) =>
    allSet({
      kind: 'shortcut' as const,
      key: str(o, 'key')!,
      ctrl: bool(o, 'ctrl') ?? false,
      shift: bool(o, 'shift') ?? false,
      alt: bool(o, 'alt') ?? false,
    }),
};

/** The names of the events the interface listens to. */
export const CONTENT_EVENTS: readonly string[] = Object.keys(READERS);

/** Reads the payload of event `name`; null for an unknown name or a payload of the wrong shape. */
export function readContentEvent(name: string, payload: unknown): ContentEvent | null {
  const reader = READERS[name];
  if (reader === undefined || typeof payload !== 'object' || payload === null || Array.isArray(payload)) return null;
  return reader(payload as Fields);
}

/** Listens to every content event; answers the function that stops listening. */
export async function listenContent(handler: (event: ContentEvent) => void): Promise<() => void> {
  const stops = await Promise.all(
    CONTENT_EVENTS.map((name) =>
      listen<unknown>(name, (payload) => {
        const event = readContentEvent(name, payload);
        if (event !== null) handler(event);
      }),
    ),
  );
  return () => stops.forEach((stop) => stop());
}
