import { useEffect, useState } from 'preact/hooks';
import { contentOps } from '../bridge/shell/content';

// What is waiting for the user's yes: one realm's data, or every realm's (null).
type Asking = { label: string | null } | null;

/**
 * The realms that keep data on this machine (cookies, storage, cache of
 * their pages), each with a way to clear it, and a way to clear them all;
 * every clearing asks first.
 */
export function RealmDataSettings() {
  const [realms, setRealms] = useState<string[] | null>(null);
  const [asking, setAsking] = useState<Asking>(null);
  const [error, setError] = useState<string | null>(null);

  const load = () =>
    contentOps.realmsWithData().then(
      (list) => setRealms(list),
      (e: unknown) => {
        setRealms([]);
        setError(String(e));
      },
    );

  useEffect(() => {
    void load();
  }, []);

  const clear = (label: string | null) => {
    setAsking(null);
    setError(null);
    contentOps.clearData(label).then(
      () => load(),
      (e: unknown) => setError(String(e)),
    );
  };

  if (realms === null) return <p class="mt-3">Reading…</p>;
  return (
    <div data-realm-data>
      {realms.length === 0 ? (
        <p class="mt-3">No realm keeps data on this machine.</p>
      ) : (
        <ul class="mt-3 space-y-2" aria-label="Realms with data">
          {realms.map((label) => (
            <li key={label} class="flex items-center justify-between gap-3 rounded-lg border border-border bg-background px-3 py-2">
              <span class="mono min-w-0 break-all text-sm text-foreground">{label}.vorn</span>
              <button
                type="button"
                class="shrink-0 rounded-full border border-border px-3 py-1 text-xs hover:bg-surface-2"
                aria-label={`Clear the data of ${label}.vorn`}
                onClick={() => setAsking({ label })}
              >
                Clear
              </button>
            </li>
          ))}
        </ul>
      )}
      {asking !== null ? (
        <div role="alertdialog" aria-label="Confirm clearing" class="mt-4 rounded-lg border border-border bg-background p-3">
          <p class="text-foreground">
            {asking.label === null
              ? 'Clear the data of every realm? Their sign-ins and saved settings are lost.'
              : `Clear the data of ${asking.label}.vorn? Its sign-ins and saved settings are lost.`}
          </p>
          <div class="mt-3 flex gap-2">
            <button type="button" class="btn btn-primary" onClick={() => clear(asking.label)}>
              Clear
            </button>
            <button type="button" class="btn" onClick={() => setAsking(null)}>
              Cancel
            </button>
          </div>
        </div>
      ) : (
        realms.length > 0 && (
          <button type="button" class="btn mt-4" onClick={() => setAsking({ label: null })}>
            Clear every realm's data
          </button>
        )
      )}
      {error !== null && (
        <p class="mt-3 text-xs text-danger" role="status">
          {error}
        </p>
      )}
    </div>
  );
}
