import { useEffect } from 'preact/hooks';

// Long enough to read two lines; the close button ends it sooner.
const NOTICE_MS = 8000;

/**
 * A line between the page area and the footer that says why something the
 * user asked for did not happen (a realm's new tab beyond the tab limit).
 * It lies outside the page area, so realm content never covers it.
 */
export function ContentNotice({ text, onDismiss }: { text: string; onDismiss: () => void }) {
  useEffect(() => {
    const timer = setTimeout(onDismiss, NOTICE_MS);
    return () => clearTimeout(timer);
  }, [text]);
  return (
    <div
      role="status"
      data-content-notice
      class="flex shrink-0 items-center gap-3 border-t border-border bg-surface px-3 py-2 text-xs text-foreground"
    >
      <span class="min-w-0 flex-1">{text}</span>
      <button type="button" class="shrink-0 rounded-full border border-border px-3 py-0.5 hover:bg-surface-2" onClick={onDismiss}>
        Close
      </button>
    </div>
  );
}
