import { useEffect, useId, useRef, useState } from 'preact/hooks';
import { HISTORY_LIMIT, visitHistory } from '../omnibox/history';
import type { VisitHistory } from '../omnibox/history';
import { historyRows, rowAfterRemoval } from '../omnibox/historyRows';

/** Rows drawn at a time; "Show more" adds as many again. */
export const HISTORY_PAGE = 50;

const smallButton =
  'rounded-full border border-border px-3 py-1 text-[0.7rem] text-muted transition-colors hover:bg-surface-2 disabled:opacity-50';
const pillButton = 'rounded-full border border-border px-4 py-2 text-muted transition-colors hover:bg-surface-2';

const countText = (n: number) => (n === 0 ? 'empty' : `${n} ${n === 1 ? 'address' : 'addresses'}`);

export interface HistoryListProps {
  history?: Pick<VisitHistory, 'read' | 'forget' | 'clear' | 'options' | 'setOptions'>;
  now?: () => number;
}

/**
 * The visit history behind the suggestions: searched, each entry to remove,
 * the whole to clear after a confirmation, and the choice to keep prompts
 * out of it.
 */
export function HistoryList({ history = visitHistory, now = Date.now }: HistoryListProps) {
  const [entries, setEntries] = useState(() => history.read());
  const [query, setQuery] = useState('');
  const [limit, setLimit] = useState(HISTORY_PAGE);
  const [confirming, setConfirming] = useState(false);
  const [recordPrompts, setRecordPrompts] = useState(() => history.options().recordPrompts);
  const searchId = useId();
  const promptsId = useId();
  // The focus follows the question: onto Cancel when it is asked, back to the button after.
  const clearButton = useRef<HTMLButtonElement>(null);
  const cancelButton = useRef<HTMLButtonElement>(null);
  const asked = useRef(false);
  const searchField = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (confirming) cancelButton.current?.focus();
    // After Clear all the button is disabled and cannot hold the focus.
    else if (asked.current) (clearButton.current?.disabled ? searchField.current : clearButton.current)?.focus();
    asked.current = confirming;
  }, [confirming]);
  // The row whose Remove had the focus is gone: the focus goes to the Remove
  // of the row that took its place (or the one before), else to the search.
  const list = useRef<HTMLUListElement>(null);
  const [focusAfterRemoval, setFocusAfterRemoval] = useState<{ address: string | null } | null>(null);
  useEffect(() => {
    if (focusAfterRemoval === null) return;
    const { address } = focusAfterRemoval;
    const row = [...(list.current?.children ?? [])].find((li) => (li as HTMLElement).dataset.historyEntry === address);
    (row?.querySelector('button') ?? searchField.current)?.focus();
    setFocusAfterRemoval(null);
  }, [focusAfterRemoval]);

  const rows = historyRows(entries, query, now());
  const shown = rows.slice(0, limit);

  return (
    <>
      <p>
        Addresses you visit are suggested as you type, the ones you visit most first. They are kept on this machine, at most {HISTORY_LIMIT}
        .
      </p>
      <div class="mt-4 flex items-start gap-2">
        <input
          id={promptsId}
          type="checkbox"
          class="mt-1 accent-[var(--foreground)]"
          checked={!recordPrompts}
          onChange={(e) => {
            const keepOut = (e.currentTarget as HTMLInputElement).checked;
            history.setOptions({ recordPrompts: !keepOut });
            setRecordPrompts(!keepOut);
          }}
        />
        <label for={promptsId}>
          Keep prompts out of history
          <span class="block text-[0.75rem] text-dim">Addresses that carry a prompt (…?q=…) are not recorded from now on.</span>
        </label>
      </div>
      <div class="mt-4 flex flex-wrap items-center gap-3">
        <label class="sr-only" for={searchId}>
          Search history
        </label>
        <input
          ref={searchField}
          id={searchId}
          type="search"
          value={query}
          placeholder="Search history"
          spellcheck={false}
          autocapitalize="off"
          autocomplete="off"
          class="mono min-w-0 flex-1 rounded-md border border-border bg-background px-2 py-1 text-[0.8rem] text-foreground outline-none placeholder:text-dim focus:border-foreground/30"
          onInput={(e) => {
            setQuery((e.currentTarget as HTMLInputElement).value);
            setLimit(HISTORY_PAGE);
          }}
        />
        <span class="mono text-[0.7rem] text-dim" aria-live="polite" data-history-count>
          {countText(entries.length)}
        </span>
      </div>
      {shown.length > 0 ? (
        <ul ref={list} class="mt-4 space-y-2" aria-label="History">
          {shown.map((row) => (
            <li
              key={row.address}
              class="flex items-center gap-3 rounded-lg border border-border bg-background px-3 py-2"
              data-history-entry={row.address}
            >
              <div class="min-w-0 flex-1">
                <p class="mono truncate text-sm text-foreground" title={row.text}>
                  {row.text}
                </p>
                <p class="mono truncate text-[0.7rem] text-dim" title={row.goes ?? undefined}>
                  {row.goes && `${row.goes} · `}
                  {row.when}
                </p>
              </div>
              <button
                type="button"
                class={smallButton}
                aria-label={`Remove ${row.text}`}
                onClick={(e) => {
                  const hadFocus = document.activeElement === e.currentTarget;
                  const next = rowAfterRemoval(
                    shown.map((r) => r.address),
                    row.address,
                  );
                  history.forget(row.address);
                  setEntries(history.read());
                  if (hadFocus) setFocusAfterRemoval({ address: next });
                }}
              >
                Remove
              </button>
            </li>
          ))}
        </ul>
      ) : (
        entries.length > 0 && (
          <p class="mt-4" data-history-none>
            Nothing in the history matches “{query.trim()}”.
          </p>
        )
      )}
      {rows.length > shown.length && (
        <button type="button" class={`${smallButton} mt-3`} onClick={() => setLimit(limit + HISTORY_PAGE)}>
          Show more ({rows.length - shown.length})
        </button>
      )}
      <div class="mt-4 flex flex-wrap items-center gap-3">
        {confirming ? (
          <div role="group" aria-label="Clear history" class="flex flex-wrap items-center gap-3">
            <span class="text-foreground">Remove all {countText(entries.length)} from this machine?</span>
            <button
              type="button"
              class={pillButton}
              onClick={() => {
                history.clear();
                setEntries(history.read());
                setConfirming(false);
              }}
            >
              Clear all
            </button>
            <button ref={cancelButton} type="button" class={pillButton} onClick={() => setConfirming(false)}>
              Cancel
            </button>
          </div>
        ) : (
          <button ref={clearButton} type="button" class={pillButton} disabled={entries.length === 0} onClick={() => setConfirming(true)}>
            Clear history
          </button>
        )}
      </div>
    </>
  );
}
