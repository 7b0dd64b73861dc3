import { useEffect, useState } from 'preact/hooks';
import { downloadOps } from '../bridge/shell/downloads';
import { useLatest } from '../hooks/useLatest';
import { applyDownloadEvent, dismissDownload, downloadFraction, listenDownloads, markSaving, progressText } from '../content/downloads';
import type { DownloadItem } from '../content/downloads';
import { overlays, useOverlay } from '../content/overlay';

const BUTTON = 'shrink-0 rounded-full border border-border px-3 py-0.5 text-xs hover:bg-surface-2';
const PRIMARY = 'shrink-0 rounded-full bg-foreground px-3 py-0.5 text-xs font-medium text-background hover:opacity-90';

const warn = (what: string) => (error: unknown) => console.warn(`[NOLT] download ${what} refused:`, error);

/**
 * The downloads realm pages asked for, in a stack at the foot of the page
 * area: each asks first (Save / Discard), then shows its progress with
 * Cancel, then offers "Show in folder". While any is shown it is an overlay,
 * so the shell draws it over the content and gives it the pointer.
 */
export function DownloadPanel({ enabled }: { enabled: boolean }) {
  const [items, setItems] = useState<DownloadItem[]>([]);
  const update = useLatest(setItems);

  useEffect(() => {
    if (!enabled) return;
    let stop: (() => void) | null = null;
    let alive = true;
    listenDownloads((event) => update.current((list) => applyDownloadEvent(list, event))).then(
      (off) => (alive ? (stop = off) : off()),
      warn('events'),
    );
    return () => {
      alive = false;
      stop?.();
    };
  }, [enabled]);

  // The card stays while the user goes on with the page: it takes the pointer over itself only.
  useOverlay(items.length > 0, overlays, false);
  if (items.length === 0) return null;

  const dismiss = (id: string) => setItems((list) => dismissDownload(list, id));
  const save = (id: string) =>
    downloadOps.save(id).then(
      (saved) => setItems((list) => markSaving(list, id, saved.name)),
      (error: unknown) => {
        warn('save')(error);
        setItems((list) => list.map((i) => (i.id === id ? { ...i, stage: 'failed', message: String(error) } : i)));
      },
    );
  const discard = (id: string) => {
    dismiss(id);
    downloadOps.discard(id).catch(warn('discard'));
  };
  const cancel = (id: string) => {
    dismiss(id);
    downloadOps.cancel(id).catch(warn('cancel'));
  };

  return (
    <div class="pointer-events-none fixed right-4 bottom-10 z-40 flex w-[26rem] max-w-[calc(100vw-2rem)] flex-col gap-2">
      {items.map((item) => (
        <DownloadCard
          key={item.id}
          item={item}
          onSave={() => void save(item.id)}
          onDiscard={() => discard(item.id)}
          onCancel={() => cancel(item.id)}
          onReveal={() => void downloadOps.reveal(item.id).catch(warn('reveal'))}
          onDismiss={() => dismiss(item.id)}
        />
      ))}
    </div>
  );
}

interface CardProps {
  item: DownloadItem;
  onSave: () => void;
  onDiscard: () => void;
  onCancel: () => void;
  onReveal: () => void;
  onDismiss: () => void;
}

function DownloadCard({ item, onSave, onDiscard, onCancel, onReveal, onDismiss }: CardProps) {
  const fraction = downloadFraction(item);
  return (
    <section
      data-overlay
      data-download={item.id}
      data-stage={item.stage}
      role={item.stage === 'asking' ? 'alertdialog' : 'status'}
      aria-label={item.stage === 'asking' ? 'Download' : `Download of ${item.name}`}
      class="pointer-events-auto rounded-xl border border-border bg-background p-3 text-sm text-foreground shadow-lg"
    >
      {item.stage === 'asking' && (
        <>
          <p class="break-words">{item.text}</p>
          <div class="mt-2 flex justify-end gap-2">
            <button type="button" class={BUTTON} onClick={onDiscard}>
              Discard
            </button>
            <button type="button" class={PRIMARY} onClick={onSave}>
              Save
            </button>
          </div>
        </>
      )}
      {item.stage === 'saving' && (
        <>
          <p class="truncate">Saving {item.name}</p>
          <div
            class="mt-2 h-1.5 overflow-hidden rounded-full bg-surface-2"
            role="progressbar"
            aria-label={`Saving ${item.name}`}
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={fraction === null ? undefined : Math.round(fraction * 100)}
          >
            <div class="h-full bg-foreground" style={{ width: `${Math.round((fraction ?? 0) * 100)}%` }} />
          </div>
          <div class="mt-2 flex items-center gap-2">
            <span class="min-w-0 flex-1 text-xs text-muted">{progressText(item)}</span>
            <button type="button" class={BUTTON} onClick={onCancel}>
              Cancel
            </button>
          </div>
        </>
      )}
      {item.stage === 'done' && (
        <div class="flex items-center gap-2">
          <p class="min-w-0 flex-1 truncate">Saved {item.name}</p>
          <button type="button" class={BUTTON} onClick={onReveal}>
            Show in folder
          </button>
          <button type="button" class={BUTTON} onClick={onDismiss}>
            Close
          </button>
        </div>
      )}
      {(item.stage === 'refused' || item.stage === 'failed') && (
        <div class="flex items-center gap-2">
          <p class="min-w-0 flex-1 break-words">{item.stage === 'refused' ? item.text : `${item.name} was not saved: ${item.message}`}</p>
          <button type="button" class={BUTTON} onClick={onDismiss}>
            Close
          </button>
        </div>
      )}
    </section>
  );
}
