import { useEffect, useId, useState } from 'preact/hooks';
import { listNameEntries, removeName, setName } from '../bridge/commands';
import type { NameEntry, NamesAnswer } from '../bridge/types';

const smallButton =
  'rounded-full border border-border px-3 py-1 text-[0.7rem] text-muted transition-colors hover:bg-surface-2 disabled:opacity-50';

function NameRow({
  entry,
  busy,
  onChange,
}: {
  entry: NameEntry;
  busy: boolean;
  onChange: (change: () => Promise<NamesAnswer>) => Promise<boolean>;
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
          <label class="mono text-sm text-foreground" for={fieldId}>
            {entry.label}
          </label>
          <input
            id={fieldId}
            type="text"
            value={editing}
            spellcheck={false}
            autocapitalize="off"
            autocomplete="off"
            class="mono min-w-0 flex-1 rounded-md border border-border bg-surface px-2 py-1 text-[0.8rem] text-foreground outline-none focus:border-foreground/30"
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
  return (
    <li class="flex items-center gap-3 rounded-lg border border-border bg-background px-3 py-2" data-name={entry.label}>
      <span class="mono text-sm text-foreground">{entry.label}</span>
      <span class="mono min-w-0 flex-1 truncate text-[0.75rem] text-muted">{entry.origin}</span>
      <button type="button" class={smallButton} aria-label={`Edit ${entry.label}`} onClick={() => setEditing(entry.origin)}>
        Edit
      </button>
      <button
        type="button"
        class={smallButton}
        aria-label={`Remove ${entry.label}`}
        disabled={busy}
        onClick={() => void onChange(() => removeName(entry.label))}
      >
        Remove
      </button>
    </li>
  );
}

/** Every local name with its origin, each to edit or remove. */
export function YourNames() {
  const [names, setNames] = useState<NameEntry[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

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
      {names === null || names.length === 0 ? (
        <p class="mt-4" data-no-names>
          No names yet. Use “Name this realm…” beside the address field.
        </p>
      ) : (
        <ul class="mt-4 space-y-2" aria-label="Your names">
          {names.map((entry) => (
            <NameRow key={entry.label} entry={entry} busy={busy} onChange={change} />
          ))}
        </ul>
      )}
    </>
  );
}
