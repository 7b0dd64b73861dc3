import { useRef, useState } from 'preact/hooks';
import { contentOps } from '../bridge/shell/content';
import { useDismiss } from '../hooks/useDismiss';
import { useKeyedState } from '../hooks/useKeyedState';
import type { ContentEntry } from '../content/history';
import { useOverlay } from '../content/overlay';
import { InfoIcon } from '../theme/icons';

type Clearing = { step: 'idle' } | { step: 'clearing' } | { step: 'done'; error: string | null };

/**
 * The site-information control beside the address field while the tab shows
 * realm content: the real URL the page came from, and clearing the realm's
 * stored data (cookies, storage, cache).
 */
export function SiteInfo({ entry }: { entry: ContentEntry }) {
  // Another page: a panel about the old one is closed.
  const [open, setOpen] = useKeyedState(entry.url, () => false);
  const [clearing, setClearing] = useState<Clearing>({ step: 'idle' });
  const anchor = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  useOverlay(open);
  useDismiss(open, anchor, {
    onOutside: () => setOpen(false),
    onEscape: () => {
      setOpen(false);
      button.current?.focus();
    },
  });

  const clear = () => {
    setClearing({ step: 'clearing' });
    contentOps.clearData(entry.label).then(
      () => setClearing({ step: 'done', error: null }),
      (error: unknown) => setClearing({ step: 'done', error: String(error) }),
    );
  };

  return (
    <div ref={anchor} data-no-drag class="titlebar-no-drag relative shrink-0">
      <button
        ref={button}
        type="button"
        data-no-drag
        data-site-info
        aria-expanded={open}
        aria-haspopup="dialog"
        aria-label="Site information"
        title="Site information"
        class="titlebar-no-drag grid h-8 w-8 place-items-center rounded-full border border-border bg-surface text-foreground/70 transition-colors hover:bg-surface-2 hover:text-foreground"
        onClick={() => {
          setOpen(!open);
          setClearing({ step: 'idle' });
        }}
      >
        <InfoIcon />
      </button>
      {open && (
        <div
          role="dialog"
          data-overlay
          aria-labelledby="site-info-title"
          data-no-drag
          class="titlebar-no-drag chrome-solid absolute right-0 top-full z-50 mt-2 w-[min(26rem,calc(100vw-1.5rem))] rounded-xl border border-border p-4 text-sm text-foreground shadow-2xl shadow-black/60"
        >
          <h2 id="site-info-title" class="mono text-[0.65rem] uppercase tracking-[0.2em] text-muted">
            vorn://{entry.label}.vorn
          </h2>
          <p class="mt-3 text-muted">This page came from</p>
          <p class="mono mt-1 break-all text-[0.8rem]" data-site-url>
            {entry.url}
          </p>
          <div class="mt-4 flex items-center justify-between gap-3">
            <p class="text-xs text-muted" role="status">
              {clearing.step === 'done' && (clearing.error === null ? "This realm's data is cleared." : clearing.error)}
            </p>
            <button
              type="button"
              disabled={clearing.step === 'clearing'}
              class="shrink-0 rounded-full border border-border px-4 py-1.5 hover:bg-surface-2 disabled:opacity-50"
              onClick={clear}
            >
              Clear this realm's data
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
