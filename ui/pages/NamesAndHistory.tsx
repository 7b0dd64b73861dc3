import { useEffect, useId, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { listNameEntries, removeName, setName } from '../bridge/commands';
import type { NameEntry, NamesAnswer } from '../bridge/types';
import { NAMES_PAGE_SIZE, namesView, rangeText } from './namesList';

const smallButton =
  'shrink-0 rounded-full border border-border px-3 py-1 text-[0.7rem] text-muted transition-colors hover:bg-surface-2 disabled:opacity-50';

function NameRow({
  entry,
  busy,
  onChange,
  onRemove,
}: {
  entry: NameEntry;
  busy: boolean;
  onChange: (change: () => Promise<NamesAnswer>) => Promise<boolean>;
  onRemove: (entry: NameEntry) => void;
}) {
  const [editing, setEditing] = useState<string | null>(null);
  const fieldId = useId();

  if (editing !== null) {
    return (
      <li class="rounded-lg border border-border bg-background px-3 py-2">
        <form
          class="flex flex-wrap items-center gap-2"
          onSubmit={async (e) => {
            e.preventDefault();
            // The typed origin stays in the field when the change fails.
            if (await onChange(() => setName(entry.label, editing))) setEditing(null);
          }}
        >
          <label class="mono min-w-0 max-w-full break-all text-sm text-foreground" for={fieldId}>
            {entry.label}
          </label>
          <input
            id={fieldId}
            type="text"
            value={editing}
            spellcheck={false}
            autocapitalize="off"
            autocomplete="off"
            class="mono min-w-[8rem] flex-1 rounded-md border border-border bg-surface px-2 py-1 text-[0.8rem] text-foreground outline-none focus:border-foreground/30"
            onInput={(e) => setEditing((e.currentTarget as HTMLInputElement).value)}
          />
          <button type="submit" class={smallButton} disabled={busy}>
            Save
          </button>
          <button type="button" class={smallButton} onClick={() => setEditing(null)}>
            Cancel
          </button>
        </form>
      </li>
    );
  }
  // A label of any length wraps; a long origin is cut, its whole text in the tooltip.
  return (
    <li class="flex items-center gap-3 rounded-lg border border-border bg-background px-3 py-2" data-name={entry.label}>
      <div class="min-w-0 flex-1">
        <p class="mono break-all text-sm text-foreground" title={entry.label}>
          {entry.label}
        </p>
        <p class="mono truncate text-[0.75rem] text-muted" title={entry.origin}>
          {entry.origin}
        </p>
      </div>
      <button type="button" class={smallButton} aria-label={`Edit ${entry.label}`} onClick={() => setEditing(entry.origin)}>
        Edit
      </button>
      <button type="button" class={smallButton} aria-label={`Remove ${entry.label}`} disabled={busy} onClick={() => onRemove(entry)}>
        Remove
      </button>
    </li>
  );
}

/** Said after a removal, with the one way back. */
function RemovedNotice({ entry, busy, onUndo }: { entry: NameEntry; busy: boolean; onUndo: () => void }) {
  const undo = useRef<HTMLButtonElement>(null);
  // The row whose button had the focus is gone: the focus goes to Undo, at
  // once, so a key pressed right after the removal reaches it.
  useLayoutEffect(() => undo.current?.focus(), [entry]);
  return (
    <div class="mt-3 flex items-center gap-3 rounded-md border border-border bg-background px-3 py-2 text-[0.75rem]" data-name-removed>
      <p role="status" class="min-w-0 flex-1 break-all">
        Removed <span class="mono text-foreground">{entry.label}</span>
        {entry.origin ? (
          <>
            {' '}
            → <span class="mono">{entry.origin}</span>
          </>
        ) : null}
        .
      </p>
      <button ref={undo} type="button" class={smallButton} disabled={busy} onClick={onUndo}>
        Undo
      </button>
    </div>
  );
}

/** Every local name with its origin, each to edit or remove; a page at a time, with a filter. */
export function YourNames() {
  const [names, setNames] = useState<NameEntry[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [removed, setRemoved] = useState<NameEntry | null>(null);
  const [filter, setFilter] = useState('');
  const [page, setPage] = useState(0);
  const filterId = useId();

  useEffect(() => {
    let current = true;
    listNameEntries().then(
      (list) => current && setNames(list),
      () => current && setNames([]),
    );
    return () => {
      current = false;
    };
  }, []);

  // Each change answers the whole map after it; an error leaves the list as it was.
  const change = async (run: () => Promise<NamesAnswer>): Promise<boolean> => {
    setBusy(true);
    const answer = await run();
    setBusy(false);
    if (!answer.ok) {
      setError(answer.error);
      return false;
    }
    setError(null);
    setNames(answer.names);
    return true;
  };

  const remove = async (entry: NameEntry) => {
    if (await change(() => removeName(entry.label))) setRemoved(entry);
  };
  // Puts back exactly the entry that was removed.
  const undo = async () => {
    if (removed !== null && (await change(() => setName(removed.label, removed.origin)))) setRemoved(null);
  };
  const edit = async (run: () => Promise<NamesAnswer>) => {
    const ok = await change(run);
    if (ok) setRemoved(null);
    return ok;
  };

  const all = names ?? [];
  const view = useMemo(() => namesView(all, filter, page), [all, filter, page]);
  const filtered = filter.trim().length > 0;
  const paged = all.length > NAMES_PAGE_SIZE;

  return (
    <>
      <p>
        Labels of your own for realms, on this machine. Typing a label takes you to its realm; where a built-in page or a registry term
        answers to the same label, “Name this realm…” tells you which one wins.
      </p>
      {error !== null && (
        <p role="alert" class="mt-3 rounded-md bg-danger/10 px-3 py-2 text-[0.75rem] text-danger">
          {error}
        </p>
      )}
      {removed !== null && <RemovedNotice entry={removed} busy={busy} onUndo={() => void undo()} />}
      {paged && (
        <div class="mt-4 flex flex-wrap items-center gap-2">
          <label class="text-[0.75rem]" for={filterId}>
            Find a name
          </label>
          <input
            id={filterId}
            type="search"
            value={filter}
            spellcheck={false}
            autocapitalize="off"
            autocomplete="off"
            class="mono min-w-[8rem] flex-1 rounded-md border border-border bg-background px-2 py-1 text-[0.8rem] text-foreground outline-none focus:border-foreground/30"
            onInput={(e) => {
              setFilter((e.currentTarget as HTMLInputElement).value);
              setPage(0);
            }}
          />
        </div>
      )}
      {names === null || names.length === 0 ? (
        <p class="mt-4" data-no-names>
          No names yet. Use “Name this realm…” beside the address field.
        </p>
      ) : (
        <>
          <ul class="mt-4 space-y-2" aria-label="Your names">
            {view.rows.map((entry) => (
              <NameRow key={entry.label} entry={entry} busy={busy} onChange={edit} onRemove={(e) => void remove(e)} />
            ))}
          </ul>
          {(paged || filtered) && (
            <nav class="mt-3 flex items-center gap-2" aria-label="Pages of your names">
              <button type="button" class={smallButton} disabled={view.page === 0} onClick={() => setPage(view.page - 1)}>
                Previous
              </button>
              <span class="mono min-w-0 flex-1 text-center text-[0.7rem]" aria-live="polite" data-names-range>
                {rangeText(view, all.length, filtered)}
              </span>
              <button type="button" class={smallButton} disabled={view.page >= view.pages - 1} onClick={() => setPage(view.page + 1)}>
                Next
              </button>
            </nav>
          )}
        </>
      )}
    </>
  );
}
