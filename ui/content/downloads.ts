// Downloads that realm pages started, as the interface shows them: a
// prompt, then its progress, then the saved file (or why it ended). The
// shell holds every download until the user answers and writes nothing
// before; the texts ("atlas.vorn wants to save report.pdf, 1.2 MB", sizes)
// come made from the shell, so the two sides never word them apart.
import { listen } from '../bridge/shell/events';

export type DownloadStage = 'asking' | 'saving' | 'done' | 'refused' | 'failed';

export interface DownloadItem {
  id: string;
  tab: string;
  stage: DownloadStage;
  /** The prompt, or for a refused download why it was discarded. */
  text: string;
  name: string;
  size: number | null;
  sizeText: string | null;
  received: number;
  receivedText: string;
  path: string | null;
  message: string;
}

export type DownloadEvent =
  | { kind: 'asked'; id: string; tab: string; name: string; size: number | null; sizeText: string | null; text: string }
  | { kind: 'refused'; id: string; tab: string; name: string; text: string }
  | { kind: 'progress'; id: string; received: number; receivedText: string; size: number | null }
  | { kind: 'done'; id: string; name: string; path: string }
  | { kind: 'ended'; id: string; outcome: string; message: string };

type Fields = Record<string, unknown>;
const str = (o: Fields, k: string): string | null => (typeof o[k] === 'string' ? (o[k] as string) : null);
const num = (o: Fields, k: string): number | null => (typeof o[k] === 'number' && Number.isFinite(o[k]) ? (o[k] as number) : null);

function allSet<T extends object>(value: T, optional: readonly string[] = []): T | null {
  return Object.entries(value).some(([k, v]) => v === null && !optional.includes(k)) ? null : value;
}

const READERS: Record<string, (o: Fields) => DownloadEvent | null> = {
  'content.download': (o) =>
    allSet(
      {
        kind: 'asked' as const,
        id: str(o, 'id')!,
        tab: str(o, 'tab')!,
        name: str(o, 'name')!,
        size: num(o, 'size'),
        sizeText: str(o, 'size_text'),
        text: str(o, 'text')!,
      },
      ['size', 'sizeText'],
    ),
  'content.download_refused': (o) =>
    allSet({ kind: 'refused' as const, id: str(o, 'id')!, tab: str(o, 'tab')!, name: str(o, 'name')!, text: str(o, 'text')! }),
  'content.download_progress': (o) =>
    allSet(
      {
        kind: 'progress' as const,
        id: str(o, 'id')!,
        received: num(o, 'received')!,
        receivedText: str(o, 'received_text') ?? '',
        size: num(o, 'size'),
      },
      ['size'],
    ),
  'content.download_done': (o) => allSet({ kind: 'done' as const, id: str(o, 'id')!, name: str(o, 'name')!, path: str(o, 'path')! }),
  'content.download_ended': (o) =>
    allSet({ kind: 'ended' as const, id: str(o, 'id')!, outcome: str(o, 'outcome')!, message: str(o, 'message') ?? '' }),
};

export const DOWNLOAD_EVENTS: readonly string[] = Object.keys(READERS);

/** Reads the payload of event `name`; null for an unknown name or a payload of the wrong shape. */
export function readDownloadEvent(name: string, payload: unknown): DownloadEvent | null {
  const reader = READERS[name];
  if (reader === undefined || typeof payload !== 'object' || payload === null || Array.isArray(payload)) return null;
  return reader(payload as Fields);
}

// Ends the user chose (or closed the tab for) need no word; a failure does.
const QUIET_ENDS = new Set(['discarded', 'cancelled', 'closed', 'refused']);

function change(list: readonly DownloadItem[], id: string, update: (item: DownloadItem) => DownloadItem | null): DownloadItem[] {
  const out: DownloadItem[] = [];
  for (const item of list) {
    if (item.id !== id) out.push(item);
    else {
      const next = update(item);
      if (next !== null) out.push(next);
    }
  }
  return out;
}

/** The list after one report of the shell. Reports of downloads the list no longer holds change nothing. */
export function applyDownloadEvent(list: readonly DownloadItem[], event: DownloadEvent): DownloadItem[] {
  switch (event.kind) {
    case 'asked':
    case 'refused': {
      if (list.some((item) => item.id === event.id)) return [...list];
      const item: DownloadItem = {
        id: event.id,
        tab: event.tab,
        stage: event.kind === 'asked' ? 'asking' : 'refused',
        text: event.text,
        name: event.name,
        size: event.kind === 'asked' ? event.size : null,
        sizeText: event.kind === 'asked' ? event.sizeText : null,
        received: 0,
        receivedText: '',
        path: null,
        message: '',
      };
      return [...list, item];
    }
    case 'progress':
      return change(list, event.id, (item) =>
        item.stage === 'saving' || item.stage === 'asking'
          ? { ...item, received: event.received, receivedText: event.receivedText, size: event.size ?? item.size }
          : item,
      );
    case 'done':
      return change(list, event.id, (item) => ({ ...item, stage: 'done', name: event.name, path: event.path }));
    case 'ended':
      return change(list, event.id, (item) => {
        if (item.stage === 'refused') return item;
        return QUIET_ENDS.has(event.outcome) ? null : { ...item, stage: 'failed', message: event.message };
      });
  }
}

/** The user said Save and the shell answered the name the file gets. */
export function markSaving(list: readonly DownloadItem[], id: string, name: string): DownloadItem[] {
  return change(list, id, (item) => (item.stage === 'asking' ? { ...item, stage: 'saving', name: name || item.name } : item));
}

export function dismissDownload(list: readonly DownloadItem[], id: string): DownloadItem[] {
  return change(list, id, () => null);
}

/** How far a download being saved is, 0 to 1; null while its size is unknown. */
export function downloadFraction(item: DownloadItem): number | null {
  if (item.size === null || item.size <= 0) return item.stage === 'done' ? 1 : null;
  return Math.min(1, Math.max(0, item.received / item.size));
}

/** The line under a download being saved: "1.2 MB of 4.2 MB", or what has come so far. */
export function progressText(item: DownloadItem): string {
  if (item.receivedText === '') return item.sizeText === null ? 'Starting…' : `0 bytes of ${item.sizeText}`;
  return item.sizeText === null ? item.receivedText : `${item.receivedText} of ${item.sizeText}`;
}

/** Listens to every download report; answers the function that stops listening. */
export async function listenDownloads(handler: (event: DownloadEvent) => void): Promise<() => void> {
  const stops = await Promise.all(
    DOWNLOAD_EVENTS.map((name) =>
      listen<unknown>(name, (payload) => {
        const event = readDownloadEvent(name, payload);
        if (event !== null) handler(event);
      }),
    ),
  );
  return () => stops.forEach((stop) => stop());
}
